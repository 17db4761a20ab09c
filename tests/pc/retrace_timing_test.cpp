#include <gtest/gtest.h>

#include <cmath>

#include "machine_fixture.h"
#include "pc/vga/raster.h"
#include "tests/case_name.h"

namespace retrace::pc::testing {
namespace {

struct Change {
    Time at;
    uint8_t status;
};

// Reads 3DAh until `until`, noting the time of every read that differs from the last.
std::vector<Change> status_changes(Machine& machine, Time until) {
    std::vector<Change> changes;
    int last = -1;
    while (machine.now() < until) {
        const Time at = machine.now();
        const uint8_t status = machine.in(0x3DA);
        if (status != last) changes.push_back({at, status});
        last = status;
    }
    return changes;
}

Time period_of(double hz) {
    return static_cast<Time>(std::llround(kPitHz * double(kOneClock) / hz));
}

struct RateCase {
    const char* name;
    uint8_t mode;
    double config_hz;
    double expected_hz;
};

class RetraceRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(RetraceRate, StatusBitsFollowTheLinesOfEachFrame) {
    const RateCase& rate = GetParam();
    MachineConfig config;
    config.refresh_hz = rate.config_hz;
    Machine machine(config, blank_image());
    Log log;
    machine.add_observer(&log);
    machine.bios_wait(3'000);  // the mode set comes in the middle of a frame
    machine.bios_set_video_mode(rate.mode);
    const Time origin = machine.now();
    EXPECT_NEAR(machine.refresh_hz(), rate.expected_hz, 1e-3);

    const Time period = period_of(rate.expected_hz);
    const uint64_t refreshes_before = machine.refresh_count();
    const auto changes = status_changes(machine, origin + 3 * period + 10 * kIoCycle);
    ASSERT_EQ(changes.size(), 13u);
    EXPECT_EQ(changes[0].status, 0x00);
    // Each frame: display disabled from line 400, retrace from 412 to 414, display from
    // line 0 of the next frame. A poll sees each within one I/O cycle.
    for (int frame = 0; frame < 3; ++frame) {
        const Time start = origin + frame * period;
        const std::vector<std::pair<uint32_t, uint8_t>> lines{
            {400, 0x01}, {412, 0x09}, {414, 0x01}, {449, 0x00}};
        for (size_t i = 0; i < lines.size(); ++i) {
            const Change& change = changes[1 + frame * 4 + i];
            const Time line_start = start + period * lines[i].first / 449;
            SCOPED_TRACE(::testing::Message() << "frame " << frame << ", line " << lines[i].first);
            EXPECT_EQ(change.status, lines[i].second);
            EXPECT_GE(change.at + 2, line_start);  // the period here is rounded from the rate
            EXPECT_LT(change.at, line_start + kIoCycle + 2);
        }
    }
    // Retrace starts lie whole periods apart, with no drift.
    ASSERT_EQ(machine.refresh_count(), refreshes_before + 3);
    const auto& refreshes = log.refreshes;
    const size_t first = refreshes.size() - 3;
    const Time exact = refreshes[first + 1].at - refreshes[first].at;
    EXPECT_EQ(refreshes[first + 2].at - refreshes[first + 1].at, exact);
    EXPECT_LE(std::llabs(static_cast<long long>(exact) - static_cast<long long>(period)), 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, RetraceRate,
                         ::testing::Values(RateCase{"graphics", 0x13, 0, 25.175e6 / (800.0 * 449)},
                                           RateCase{"text", 0x03, 0, 28.322e6 / (900.0 * 449)},
                                           RateCase{"graphics_at_70", 0x13, 70, 70},
                                           RateCase{"text_at_60", 0x03, 60, 60}),
                         testing_support::CaseName());

class FrameSync : public MachineTest {};

TEST_F(FrameSync, ReturnsJustAfterEachRetraceStartOneRefreshApart) {
    // The BIOS tick would run its handler at one call's STI and lengthen that call.
    machine_.out(0x21, 0xB9);  // IRQ 0 masked
    machine_.bios_set_video_mode(0x13);
    std::vector<Time> returns;
    std::vector<uint64_t> counts;
    for (int i = 0; i < 5; ++i) {
        frame_sync(machine_);
        returns.push_back(machine_.now());
        counts.push_back(machine_.refresh_count());
    }
    const Time period = period_of(machine_.refresh_hz());
    for (size_t i = 0; i < returns.size(); ++i) {
        const Time retrace_start = log_.refreshes.at(counts[i] - 1).at;
        // The poll that sees the retrace, the index write and the 768 palette bytes.
        EXPECT_GE(returns[i], retrace_start + 770 * kIoCycle);
        EXPECT_LT(returns[i], retrace_start + 771 * kIoCycle);
        if (i > 0) {
            EXPECT_EQ(counts[i], counts[i - 1] + 1);
            const Time apart = returns[i] - returns[i - 1];
            EXPECT_GT(apart + kIoCycle, period) << cycles(apart);
            EXPECT_LT(apart, period + kIoCycle) << cycles(apart);
        }
    }
}

TEST_F(FrameSync, CalledInsideARetraceWaitsForTheNextOne) {
    machine_.bios_set_video_mode(0x13);
    while (!(machine_.in(0x3DA) & 0x08)) {
    }
    const uint64_t inside = machine_.refresh_count();
    const Time entered = machine_.now();
    frame_sync(machine_);
    EXPECT_EQ(machine_.refresh_count(), inside + 1);
    EXPECT_GT(machine_.now() - entered, period_of(machine_.refresh_hz()) - 2 * kIoCycle);
}

TEST_F(FrameSync, RefreshIsReportedBeforeThePaletteUpload) {
    machine_.bios_set_video_mode(0x13);
    machine_.poke8(machine_.image_segment(), kPaletteOffset, 63);
    frame_sync(machine_);
    ASSERT_FALSE(log_.refreshes.empty());
    const Log::Refresh& ended = log_.refreshes.back();
    EXPECT_EQ(ended.first_dac_level, 0);  // the refresh showed the mode's colour 0
    EXPECT_EQ(ended.number + 1, machine_.refresh_count());
    EXPECT_EQ(machine_.dac()[0], 63);
}

TEST_F(FrameSync, RefreshesAreNumberedFromPowerOn) {
    wait_retrace_end(machine_);
    wait_retrace_end(machine_);
    ASSERT_EQ(log_.refreshes.size(), 2u);
    EXPECT_EQ(log_.refreshes[0].number, 0u);
    EXPECT_EQ(log_.refreshes[1].number, 1u);
    EXPECT_EQ(machine_.refresh_count(), 2u);
    // Power-on is line 0 of text mode's first frame.
    EXPECT_EQ(log_.refreshes[0].at, period_of(machine_.refresh_hz()) * 412 / 449);
}

TEST_F(FrameSync, ModeSetRestartsTheRasterAtLineZero) {
    machine_.bios_wait(5'000);
    machine_.bios_set_video_mode(0x13);
    const Time origin = machine_.now();
    const uint64_t count = machine_.refresh_count();
    wait_retrace_end(machine_);
    EXPECT_EQ(machine_.refresh_count(), count + 1);
    EXPECT_EQ(log_.refreshes.back().at, origin + refresh_period(0x13, 0) * 412 / 449);
}

}  // namespace
}  // namespace retrace::pc::testing
