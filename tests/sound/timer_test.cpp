// The frame-locked timer: the measurement and reload worked out from a latched count,
// the exact port sequence of install, handler and removal, and on the emulated PC the
// measured frame, the lock to every second frame_sync, and what removal leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "model/image_layout.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "scripted_pc.h"
#include "sound/timer.h"
#include "tests/case_name.h"
#include "video/video.h"

namespace retrace::sound_testing {
namespace {

using layout::kSavedTimerVector;
using layout::kTimerReload;

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct ReloadCase {
    const char* name;
    uint16_t latched;  // channel 0's count one frame after the restart at 65,536
    uint16_t frame_clocks;
    uint16_t reload;
};

class Install : public ::testing::TestWithParam<ReloadCase> {};

TEST_P(Install, MeasuresTheFrameAndStartsChannelZeroWithItsReload) {
    const ReloadCase& c = GetParam();
    ScriptedPc pc;
    pc.latched_count = c.latched;
    pc.poke16(0, 8 * 4, 0xFEA5);
    pc.poke16(0, 8 * 4 + 2, 0xF000);
    const Segments segments{.image = kImageSegment};

    timer_install(pc, segments);

    EXPECT_EQ(retrace::frame_clocks_from_count(c.latched), c.frame_clocks);
    EXPECT_EQ(pc.peek16(kImageSegment, kTimerReload), c.reload);
    EXPECT_EQ(pc.peek16(kImageSegment, kSavedTimerVector), 0xFEA5);
    EXPECT_EQ(pc.peek16(kImageSegment, kSavedTimerVector + 2), 0xF000);
    EXPECT_EQ(pc.peek16(0, 8 * 4), 0x0300);
    EXPECT_EQ(pc.peek16(0, 8 * 4 + 2), kImageSegment);
    const std::string low = ScriptedPc::hex(c.reload & 0xFF, 2);
    const std::string high = ScriptedPc::hex(c.reload >> 8, 2);
    EXPECT_EQ(
        pc.log,
        concat({{"cli", "sti", "out 43 36", "out 40 00", "out 40 00"},
                kFrameSync,
                {"out 43 36", "out 40 00", "out 40 00"},
                kFrameSync,
                {"out 43 00", "in 40", "in 40", "out 43 36", "out 40 " + low, "out 40 " + high}}));
}

INSTANTIATE_TEST_SUITE_P(
    Timer, Install,
    ::testing::Values(
        // 70 Hz: 17,045.5 clocks a frame.
        ReloadCase{"at_70_hz", 65'536 - 2 * 17'045, 17'045, 33'958},
        ReloadCase{"at_60_hz", 65'536 - 2 * 19'886, 19'886, 39'618},
        ReloadCase{"odd_count_rounds_down", 65'536 - 2 * 17'045 - 1, 17'045, 33'958},
        ReloadCase{"at_36_5_hz_the_longest_frame", 65'536 - 2 * 32'689, 32'689, 65'124},
        // 30 Hz: 39,772 clocks, past 32,768: the count has gone round once more.
        ReloadCase{"at_30_hz_measured_modulo_32768", (65'536 * 2 - 2 * 39'772) % 65'536,
                   39'772 - 32'768, 13'954},
        ReloadCase{"a_frame_of_nothing_gives_65536", 0, 0, 0}),
    testing_support::CaseName());

TEST(TimerIsr, EndsTheInterruptThenRestartsWithTheReloadAndNothingElse) {
    ScriptedPc pc;
    pc.poke16(kImageSegment, kTimerReload, 0x84A6);
    retrace::timer_isr(pc);
    EXPECT_EQ(pc.log,
              (std::vector<std::string>{"out 20 20", "out 43 36", "out 40 A6", "out 40 84"}));
}

TEST(TimerRemove, PutsBackTheSavedVectorOverAnyOtherAndTheStandardRate) {
    ScriptedPc pc;
    pc.poke16(kImageSegment, kSavedTimerVector, 0xFEA5);
    pc.poke16(kImageSegment, kSavedTimerVector + 2, 0xF000);
    pc.poke16(0, 8 * 4, 0x1234);  // something else took the vector meanwhile
    pc.poke16(0, 8 * 4 + 2, 0x5678);
    retrace::timer_remove(pc, {.image = kImageSegment});
    EXPECT_EQ(pc.peek16(0, 8 * 4), 0xFEA5);
    EXPECT_EQ(pc.peek16(0, 8 * 4 + 2), 0xF000);
    EXPECT_EQ(pc.log,
              (std::vector<std::string>{"cli", "sti", "out 43 36", "out 40 00", "out 40 00"}));
}

// --- on the emulated PC ---

class TimerEvents final : public pc::Observer {
public:
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override {
        if (event.kind == pc::MachineEvent::Kind::timer) {
            counts.push_back(event.count);
            times.push_back(machine.now());
        }
    }
    std::vector<uint16_t> counts;
    std::vector<pc::Time> times;  // the count complete: for timer_isr, its service
};

class OnTheMachine : public ::testing::Test {
protected:
    void start(double refresh_hz) {
        machine_.emplace(pc::MachineConfig{.refresh_hz = refresh_hz},
                         std::vector<uint8_t>(108'944, 0));
        machine_->add_observer(&events_);
        machine_->bios_set_video_mode(0x13);
        segments_.image = machine_->image_segment();
    }
    pc::Machine& machine() { return *machine_; }
    // The intro's steps: port work that takes the given clocks, interrupts enabled.
    void busy(double clocks) {
        const pc::Time until = machine_->now() + static_cast<pc::Time>(clocks * pc::kOneClock);
        while (machine_->now() < until) machine_->in(0x61);
    }
    uint32_t bios_ticks() {
        return machine_->peek16(pc::bios::kDataSegment, pc::bios::kTimerTicks) |
               uint32_t{machine_->peek16(pc::bios::kDataSegment, pc::bios::kTimerTicks + 2)} << 16;
    }
    uint16_t reload() { return machine_->peek16(segments_.image, kTimerReload); }

    std::optional<pc::Machine> machine_;
    TimerEvents events_;
    Segments segments_;
};

// The frame as measured: one frame less the two writes that start the count after the
// first frame_sync returns (the latch after the second is the first thing it does), less
// the pulse on which the count is loaded, give or take the poll that sees the retrace.
class MeasuredFrame : public OnTheMachine, public ::testing::WithParamInterface<double> {};

TEST_P(MeasuredFrame, IsOneFrameOfInputClocksModulo32768) {
    start(GetParam());
    timer_install(machine(), segments_);
    const double frame = std::fmod(pc::kPitHz / GetParam(), 32'768);
    std::optional<int> measured;
    for (int t = 0; t < 32'768; ++t) {
        if (retrace::timer_reload_for_frame(static_cast<uint16_t>(t)) == reload()) measured = t;
    }
    ASSERT_TRUE(measured) << reload();
    EXPECT_LE(*measured, frame - 1) << GetParam() << " Hz";
    EXPECT_GE(*measured, frame - 6) << GetParam() << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Timer, MeasuredFrame,
                         ::testing::Values(70.0, 60.0, 70.086, 50.0, 36.5, 30.0, 20.0));

// A control word sets channel 0's output high; written in the second half of a cycle it
// raises IRQ 0, and timer_isr restarts the channel. The count that is measured is
// started less than half a cycle of 65,536 after the one before it, while the output is
// high, so that no interrupt of its own control word can restart it before the latch:
// whatever the phase of the BIOS's count when the install begins.
TEST_F(OnTheMachine, TheMeasuredCountStartsWhileTheOutputIsHigh) {
    for (const double since_power_on : {0.0, 20'000.0, 40'000.0, 60'000.0}) {
        start(70);
        busy(since_power_on);
        events_.counts.clear();
        events_.times.clear();
        timer_install(machine(), segments_);
        ASSERT_EQ(events_.counts.size(), 3u) << since_power_on;
        EXPECT_EQ(events_.counts[0], 0);
        EXPECT_EQ(events_.counts[1], 0);
        EXPECT_EQ(events_.counts[2], reload());
        const double apart =
            static_cast<double>(events_.times[1] - events_.times[0]) / pc::kOneClock;
        EXPECT_LT(apart, 32'768) << since_power_on << " clocks after power-on";
    }
}

// Every service restarts the count, and the period is 2 frames less about 131 clocks:
// a service in the steps comes that much earlier in the frame each period, until it
// falls where frame_sync holds interrupts off; from then on it is served at the end of
// every second frame_sync.
TEST_F(OnTheMachine, TimerLocksToTheEndOfEverySecondFrameSync) {
    start(70);
    const double frame = pc::kPitHz / 70.0;
    timer_install(machine(), segments_);
    std::vector<pc::Time> returns;
    for (int pass = 0; pass < 220; ++pass) {
        busy(frame / 2);
        if (pass == 3) {
            // Channel 0 restarted well inside the steps, as a service there would.
            events_.times.clear();
            retrace::timer_isr(machine());
        }
        retrace::frame_sync(machine(), segments_);
        returns.push_back(machine().now());
    }
    // The frame_sync return just after each service, and how long after.
    auto at_return = [&](pc::Time service) {
        const auto next = std::lower_bound(returns.begin(), returns.end(), service);
        return std::make_pair(next - returns.begin(), *next - service);
    };
    const pc::Time few_cycles = 8 * pc::kIoCycle;
    size_t first_locked = 0;
    while (first_locked < events_.times.size() &&
           at_return(events_.times[first_locked]).second > few_cycles) {
        ++first_locked;
    }
    ASSERT_GT(first_locked, 20u) << "the restart mid-frame should take many periods to lock";
    ASSERT_LT(first_locked + 40, events_.times.size()) << "never locked";
    for (size_t i = 2; i < first_locked; ++i) {  // drifting: ~2 frames - 131 clocks apart
        const double apart =
            static_cast<double>(events_.times[i] - events_.times[i - 1]) / pc::kOneClock;
        EXPECT_NEAR(2 * frame - apart, 131, 6) << i;
    }
    for (size_t i = first_locked; i < events_.times.size(); ++i) {
        const auto [index, before] = at_return(events_.times[i]);
        EXPECT_LE(before, few_cycles) << i;
        if (i > first_locked) {
            EXPECT_EQ(index - at_return(events_.times[i - 1]).first, 2) << i;
        }
    }
}

TEST_F(OnTheMachine, RemovalLeavesTheStandardRateAndTheBiosCountBehind) {
    start(0);
    machine().bios_wait(1'000'000);
    const uint32_t ticks_before = bios_ticks();
    EXPECT_EQ(ticks_before, 18u);

    timer_install(machine(), segments_);
    for (int pass = 0; pass < 210; ++pass) retrace::frame_sync(machine(), segments_);  // 3 s
    EXPECT_EQ(bios_ticks(), ticks_before);  // timer_isr does not chain to the BIOS

    // Something else takes the vector meanwhile; removal puts back the BIOS's.
    machine().cli();
    machine().poke16(0, 8 * 4, 0x0000);
    machine().poke16(0, 8 * 4 + 2, 0x1234);
    retrace::timer_remove(machine(), segments_);
    EXPECT_EQ(machine().peek16(0, 8 * 4), pc::bios::kTimerHandler.offset);
    EXPECT_EQ(machine().peek16(0, 8 * 4 + 2), pc::bios::kTimerHandler.segment);
    EXPECT_EQ(events_.counts.back(), 0);

    const pc::Time removed = machine().now();
    machine().bios_wait(1'000'000);
    // 18.2 ticks a second again, counted from the restart: 4 s have passed, 2 are counted.
    EXPECT_EQ(bios_ticks(), ticks_before + 18);
    machine().out(0x43, 0x00);
    const uint8_t low = machine().in(0x40);
    const uint16_t count = static_cast<uint16_t>(low | machine().in(0x40) << 8);
    const double since = static_cast<double>(machine().now() - removed) / pc::kOneClock;
    EXPECT_NEAR(count, 65'536 - 2 * std::fmod(since, 32'768), 8);
}

}  // namespace
}  // namespace retrace::sound_testing
