#include "host/display/blank_grid.h"

#include <cmath>

#include <gtest/gtest.h>

namespace retrace::host {
namespace {

constexpr auto kTicksPerSecond = static_cast<double>(pc::kTicksPerSecond);
constexpr double kVgaHz = 25'175'000.0 / (800 * 449);

pc::Time period_of(double hz) { return static_cast<pc::Time>(std::llround(kTicksPerSecond / hz)); }

struct SpanCase {
    double display_hz;  // the emulated display's refreshes
    double grid_hz;     // the blanks counted in them
    uint64_t fewest, most;
};

class BlanksPerRefresh : public testing::TestWithParam<SpanCase> {};

// Ten minutes of refreshes side by side: each holds as many blanks as the two rates
// allow, and together they hold every blank of the ten minutes, none twice. The grid's
// phase lies a little after the first refresh's start, so that equal rates, one of them
// rounded to a tick, keep one blank to a refresh.
TEST_P(BlanksPerRefresh, AddUpToTheWholeSpan) {
    const SpanCase c = GetParam();
    BlankGrid grid(c.grid_hz);
    const pc::Time period = period_of(c.display_hz);
    const pc::Time start = period * 3 + 12345;
    grid.set_phase(start + period / 1000);
    const auto refreshes = static_cast<uint64_t>(600 * c.display_hz);
    uint64_t total = 0;
    for (uint64_t n = 0; n < refreshes; ++n) {
        const uint64_t count = grid.count_in(start + n * period, start + (n + 1) * period);
        ASSERT_GE(count, c.fewest) << "refresh " << n;
        ASSERT_LE(count, c.most) << "refresh " << n;
        total += count;
    }
    EXPECT_EQ(total, grid.count_in(start, start + refreshes * period));
    const double span_seconds = static_cast<double>(refreshes * period) / kTicksPerSecond;
    EXPECT_NEAR(static_cast<double>(total), std::ceil(span_seconds * c.grid_hz), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, BlanksPerRefresh,
                         testing::Values(SpanCase{kVgaHz, 60, 0, 1}, SpanCase{kVgaHz, 50, 0, 1},
                                         SpanCase{kVgaHz, 30, 0, 1}, SpanCase{24, 60, 2, 3},
                                         SpanCase{60, 60, 1, 1}));

TEST(BlankGrid, ABlankAtThePhaseAndWholePeriodsFromIt) {
    BlankGrid grid(50);
    const pc::Time phase = pc::from_seconds(1.0);
    grid.set_phase(phase);
    EXPECT_EQ(grid.count_in(phase, phase + 1), 1u);
    EXPECT_EQ(grid.count_in(phase + 1, phase + grid.period()), 0u);
    const pc::Time second_later = phase + pc::from_seconds(1.0);
    EXPECT_EQ(grid.count_in(phase, second_later), 50u);
    EXPECT_EQ(grid.count_in(0, phase), 50u);  // the blanks before the phase as well
}

TEST(BlankGrid, AnUnknownRateHasNoBlanks) {
    BlankGrid grid(0);
    EXPECT_FALSE(grid.known());
    EXPECT_EQ(grid.count_in(0, pc::from_seconds(10)), 0u);
    EXPECT_FALSE(BlankGrid(std::nan("")).known());
}

}  // namespace
}  // namespace retrace::host
