#include "host/display/refresh_pacer.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace retrace::host {
namespace {

constexpr double kVgaHz = 25'175'000.0 / (800 * 449);  // mode 13h
constexpr double kTenMinutes = 600;

pc::Time period_of(double hz) {
    return static_cast<pc::Time>(std::llround(static_cast<double>(pc::kTicksPerSecond) / hz));
}

// Which refreshes a run of `seconds` at `emulated_hz` shows, refresh n ending at n periods.
std::vector<bool> shown_refreshes(const RefreshPacer& pacer, double emulated_hz, double seconds) {
    const pc::Time period = period_of(emulated_hz);
    const auto count = static_cast<size_t>(seconds * emulated_hz);
    std::vector<bool> shown(count);
    for (size_t n = 0; n < count; ++n) shown[n] = pacer.shown(n * period, (n + 1) * period);
    return shown;
}

// Gaps between successive left-out refreshes.
std::vector<size_t> gaps_between_skips(const std::vector<bool>& shown) {
    std::vector<size_t> gaps;
    std::optional<size_t> last;
    for (size_t n = 0; n < shown.size(); ++n) {
        if (shown[n]) continue;
        if (last) gaps.push_back(n - *last);
        last = n;
    }
    return gaps;
}

size_t count_shown(const std::vector<bool>& shown) {
    return static_cast<size_t>(std::count(shown.begin(), shown.end(), true));
}

TEST(RefreshPacer, SeventyOnSixtyLeavesOutOneInSevenEvenly) {
    RefreshPacer pacer(60);
    // A blank that falls between two refreshes' ends, not on one.
    pacer.monitor_blank_at(0.3 / 70);
    const std::vector<bool> shown = shown_refreshes(pacer, 70, kTenMinutes);
    const std::vector<size_t> gaps = gaps_between_skips(shown);
    ASSERT_FALSE(gaps.empty());
    for (size_t gap : gaps) ASSERT_EQ(gap, 7u);
    EXPECT_EQ(count_shown(shown), 36'000u);  // one per monitor refresh in ten minutes
}

// The VGA's own 70.086 Hz does not divide into 60 Hz: the left-out refreshes come
// every 7, now and then every 6, never two in a row, and the monitor gets exactly one
// refresh for each of its own.
TEST(RefreshPacer, VgaRateOnSixtyNeverSkipsTwoInARow) {
    RefreshPacer pacer(60);
    const std::vector<bool> shown = shown_refreshes(pacer, kVgaHz, kTenMinutes);
    for (size_t gap : gaps_between_skips(shown)) ASSERT_TRUE(gap == 6 || gap == 7) << gap;
    const double blanks = static_cast<double>(shown.size()) / kVgaHz * 60;
    EXPECT_NEAR(static_cast<double>(count_shown(shown)), blanks, 1.0);
}

struct AllShownCase {
    double emulated_hz;
    double monitor_hz;
};

class EveryRefreshShown : public testing::TestWithParam<AllShownCase> {};

TEST_P(EveryRefreshShown, OverTenMinutes) {
    RefreshPacer pacer(GetParam().monitor_hz);
    pacer.monitor_blank_at(0.0042);
    const std::vector<bool> shown = shown_refreshes(pacer, GetParam().emulated_hz, kTenMinutes);
    EXPECT_EQ(count_shown(shown), shown.size());
}

// A monitor as fast as the display or faster, an unknown one, and the emulated display
// refreshing with the monitor (--refresh host), rounding and all.
INSTANTIATE_TEST_SUITE_P(FastOrUnknownMonitors, EveryRefreshShown,
                         testing::Values(AllShownCase{kVgaHz, 75}, AllShownCase{kVgaHz, 144},
                                         AllShownCase{kVgaHz, 0}, AllShownCase{60, 60},
                                         AllShownCase{59.94, 59.94}, AllShownCase{144, 144}));

TEST(RefreshPacer, SlowMonitorShowsOneRefreshPerBlank) {
    RefreshPacer pacer(30);
    const std::vector<bool> shown = shown_refreshes(pacer, kVgaHz, 60);
    EXPECT_NEAR(static_cast<double>(count_shown(shown)), 60 * 30, 1.0);
    for (size_t n = 1; n < shown.size(); ++n) ASSERT_FALSE(shown[n] && shown[n - 1]) << n;
}

// Where the monitor's blanks fall decides which refreshes go, not how many.
TEST(RefreshPacer, BlankSeenDecidesWhichRefreshIsLeftOut) {
    const pc::Time period = period_of(70);
    RefreshPacer pacer(60);
    std::vector<size_t> skipped_at;
    for (double blank : {0.3 / 70, 3.3 / 70}) {
        pacer.monitor_blank_at(blank);
        const std::vector<bool> shown = shown_refreshes(pacer, 70, 0.1);
        const auto first_skip = std::find(shown.begin(), shown.end(), false);
        ASSERT_NE(first_skip, shown.end());
        skipped_at.push_back(static_cast<size_t>(first_skip - shown.begin()));
        // The refresh during which the blank fell is shown.
        const auto refresh_of_blank = static_cast<pc::Time>(blank * 70);
        EXPECT_TRUE(pacer.shown(refresh_of_blank * period, (refresh_of_blank + 1) * period));
    }
    EXPECT_NE(skipped_at[0], skipped_at[1]);
}

TEST(RefreshPacer, DueTimesDoNotDrift) {
    RefreshPacer pacer(60);
    const pc::Time period = period_of(kVgaHz);
    const auto refreshes = static_cast<pc::Time>(kTenMinutes * kVgaHz);
    EXPECT_NEAR(pacer.due_seconds(refreshes * period), static_cast<double>(refreshes) / kVgaHz,
                1e-6);
    EXPECT_EQ(pacer.emulated_at(pacer.due_seconds(refreshes * period)) / 1000,
              refreshes * period / 1000);
}

// After a pause or a stall, time runs on from the new anchor at the same rate, and the
// monitor's blanks stay where they were on the wall clock.
TEST(RefreshPacer, ReanchorMovesTheWholeTimeline) {
    RefreshPacer pacer(60);
    pacer.monitor_blank_at(0.005);
    const pc::Time at = pc::from_seconds(10);
    pacer.reanchor(at, 12.5);
    EXPECT_NEAR(pacer.due_seconds(at), 12.5, 1e-9);
    EXPECT_NEAR(pacer.due_seconds(at + pc::from_seconds(600)), 612.5, 1e-6);

    // A blank at 12.505 s on the wall (0.005 + k/60 for k = 750): the refresh around it is shown.
    const pc::Time period = period_of(kVgaHz);
    const pc::Time blank = pacer.emulated_at(12.505);
    const pc::Time end = blank - period / 2;
    EXPECT_TRUE(pacer.shown(end, end + period));
    // A refresh ending 1 ms after that blank and lasting less than the gap to the next is not.
    const pc::Time late = blank + pc::from_seconds(0.001);
    EXPECT_FALSE(pacer.shown(late, late + period));
}

}  // namespace
}  // namespace retrace::host
