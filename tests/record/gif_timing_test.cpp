#include "host/record/gif_timing.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"

namespace retrace::host::record {

// For gtest's messages, found beside GifFrame.
void PrintTo(const GifFrame& frame, std::ostream* out) {
    *out << "{" << frame.picture << " at " << frame.start << " for " << frame.delay << "}";
}

namespace {

struct GifCase {
    const char* name;
    std::vector<double> starts;  // picture n begins at starts[n]
    double end;
    std::vector<GifFrame> expected;
};

class GifTimingTest : public testing::TestWithParam<GifCase> {};

TEST_P(GifTimingTest, Table) {
    const GifCase& c = GetParam();
    GifTiming timing;
    std::vector<GifFrame> frames;
    for (size_t n = 0; n < c.starts.size(); ++n) {
        if (std::optional<GifFrame> frame = timing.begin(n, c.starts[n])) frames.push_back(*frame);
    }
    for (const GifFrame& frame : timing.finish(c.end)) frames.push_back(frame);
    EXPECT_EQ(frames, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Small, GifTimingTest,
    testing::Values(
        // Steady 2/100 s: each picture as it came.
        GifCase{"fifty", {0, 0.02, 0.04}, 0.06, {{0, 0, 2}, {1, 2, 2}, {2, 4, 2}}},
        // A picture of 1/100 s gives way to the next, which keeps its start.
        GifCase{"too_short", {0, 0.03, 0.04, 0.07}, 0.09, {{0, 0, 3}, {2, 3, 4}, {3, 7, 2}}},
        // The last picture is always shown: it takes the hundredth it lacks from the one
        // before, or that one's whole time when it has none to spare.
        GifCase{"last_borrows", {0, 0.05}, 0.06, {{0, 0, 4}, {1, 4, 2}}},
        GifCase{"last_takes_over", {0, 0.02}, 0.03, {{1, 0, 3}}},
        // Rounded where each begins, so the delays add up to the end without drift.
        GifCase{"seventy",
                {0, 1 / 70.0, 2 / 70.0, 3 / 70.0, 4 / 70.0, 5 / 70.0, 6 / 70.0},
                7 / 70.0,
                {{1, 0, 3}, {3, 3, 3}, {5, 6, 2}, {6, 8, 2}}}),
    testing_support::CaseName());

}  // namespace
}  // namespace retrace::host::record
