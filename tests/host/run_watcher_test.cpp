#include "host/run/run_watcher.h"

#include <gtest/gtest.h>

namespace retrace::host {
namespace {

struct WaitCase {
    IntroProgress progress;
    const char* said;
};

class DescribeWait : public testing::TestWithParam<WaitCase> {};

TEST_P(DescribeWait, SaysWhatTheIntroWaitsFor) {
    EXPECT_EQ(describe_wait(GetParam().progress), GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DescribeWait,
    testing::Values(
        // In the frame loop after the reveal, Space not yet pressed.
        WaitCase{{0x9C, false, 0x03, 0x9C, pc::Wait::retrace}, "the intro is waiting for Space"},
        // At the exit screen with the Space hold (ExitOptions bit 1 clear).
        WaitCase{{0x00, true, 0x01, 0x40, pc::Wait::keyboard_port},
                 "the intro is waiting for Space at the exit screen"},
        WaitCase{{0x00, true, 0x03, 0x00, pc::Wait::none}, "the intro is holding the exit screen"},
        // The sound menu waits in DOS before the loop begins.
        WaitCase{{std::nullopt, false, 0x03, 0xBA, pc::Wait::dos_key},
                 "the intro is waiting for a key at the sound menu"},
        // A configuration whose loop never ends by itself.
        WaitCase{{0x10, false, 0x03, 0x10, pc::Wait::retrace},
                 "the frame loop is still running the scroller (EffectFlags 10h)"},
        WaitCase{{0xBA, false, 0x03, 0x9A, pc::Wait::retrace},
                 "the frame loop is still running the picture reveal, palette cycling, the "
                 "scroller and the sound poll (EffectFlags 9Ah)"},
        WaitCase{{std::nullopt, false, 0x03, 0xBA, pc::Wait::retrace},
                 "the intro has not reached the frame loop"},
        // Scrolling the exit screen in, between the loop and the hold.
        WaitCase{{0x00, false, 0x02, 0x00, pc::Wait::retrace},
                 "the intro has left the frame loop but not reached the exit screen's hold"}));

}  // namespace
}  // namespace retrace::host
