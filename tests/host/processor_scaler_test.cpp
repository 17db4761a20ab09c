#include "host/display/processor_scaler.h"
#include "tests/case_name.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace retrace::host {
namespace {

struct TapsCase {
    const char* name;
    int source, destination;
    std::vector<Tap> expected;
};

class SharpTapsTest : public testing::TestWithParam<TapsCase> {};

TEST_P(SharpTapsTest, Table) {
    const TapsCase& c = GetParam();
    EXPECT_EQ(sharp_taps(c.source, c.destination), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Small, SharpTapsTest,
    testing::Values(
        // At a whole factor it is nearest: every output pixel lies inside one enlarged
        // source pixel.
        TapsCase{"double", 2, 4, {{0, 0}, {0, 0}, {1, 0}, {1, 0}}},
        // 2 onto 5: enlarged twice to 4, then 4 onto 5: only the middle pixel, which
        // straddles the boundary, blends.
        TapsCase{"two_and_a_half", 2, 5, {{0, 0}, {0, 0}, {0, 128}, {1, 0}, {1, 0}}},
        // No room for an enlargement: linear between pixel centres, the edges holding
        // their pixel.
        TapsCase{"one_and_a_half", 2, 3, {{0, 0}, {0, 128}, {1, 0}}},
        TapsCase{"shrink", 4, 2, {{0, 128}, {2, 128}}}),
    testing_support::CaseName());

// 200 lines onto 960 (320 x 200 in a 1280 x 960 window): the enlargement is 4 times,
// so a line blends only where two source lines meet, and the taps run down the
// source without going back.
TEST(ScalingTaps, SharpBlendsOnlyAtBoundaries) {
    const std::vector<Tap> taps = sharp_taps(200, 960);
    ASSERT_EQ(taps.size(), 960u);
    int blended = 0;
    double last = -1;
    for (const Tap& tap : taps) {
        ASSERT_GE(tap.first, 0);
        ASSERT_LT(tap.first + (tap.next_weight != 0 ? 1 : 0), 200);
        const double position = tap.first + tap.next_weight / 256.0;
        ASSERT_GE(position, last);
        last = position;
        if (tap.next_weight != 0) ++blended;
    }
    // 199 boundaries, each crossed by one or two of the 960 lines.
    EXPECT_GE(blended, 199);
    EXPECT_LE(blended, 2 * 199);
    EXPECT_LT(blended, 960 / 2);
}

TEST(ScalePixels, BlendsAndKeepsToItsRows) {
    // Black and white across, 2 x 2 onto 4 x 4, linear across and nearest down.
    const std::vector<uint32_t> source{0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
    const std::vector<Tap> columns{{0, 0}, {0, 64}, {0, 192}, {1, 0}};
    const std::vector<Tap> rows{{0, 0}, {0, 0}, {1, 0}, {1, 0}};
    constexpr int kPitch = 6;
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    std::vector<uint32_t> out(kPitch * 4, kUntouched);
    scale_pixels(source, {2, 2}, columns, rows, out.data(), kPitch);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(out[y * kPitch + 0], 0x000000u);
        EXPECT_EQ(out[y * kPitch + 1], 0x3F3F3Fu);  // 255 x 64 / 256
        EXPECT_EQ(out[y * kPitch + 2], 0xBFBFBFu);  // 255 x 192 / 256
        EXPECT_EQ(out[y * kPitch + 3], 0xFFFFFFu);
        EXPECT_EQ(out[y * kPitch + 4], kUntouched);
        EXPECT_EQ(out[y * kPitch + 5], kUntouched);
    }
}

// Channels blend on their own: red into blue gives no green.
TEST(ScalePixels, ChannelsDoNotSpill) {
    const std::vector<uint32_t> source{0xFF0000, 0x0000FF};
    const std::vector<Tap> columns{{0, 128}};
    const std::vector<Tap> rows{{0, 0}};
    uint32_t out = 0;
    scale_pixels(source, {2, 1}, columns, rows, &out, 1);
    EXPECT_EQ(out, 0x7F007Fu);
}

// Down as across: each output row between two source rows blends them.
TEST(ScalePixels, BlendsDown) {
    const std::vector<uint32_t> source{0x000000, 0xFFFFFF, 0x204060};
    const std::vector<Tap> columns{{0, 0}};
    const std::vector<Tap> rows{{0, 64}, {1, 128}, {1, 128}, {2, 0}};
    std::vector<uint32_t> out(4);
    scale_pixels(source, {1, 3}, columns, rows, out.data(), 1);
    EXPECT_EQ(out, (std::vector<uint32_t>{0x3F3F3F, 0x8F9FAF, 0x8F9FAF, 0x204060}));
}

TEST(ScalePixels, SharpAtWholeFactorRepeatsBlocks) {
    std::vector<uint32_t> source(6);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint32_t>(0x010203 * (i + 1));
    const std::vector<Tap> columns = sharp_taps(3, 9);
    const std::vector<Tap> rows = sharp_taps(2, 6);
    std::vector<uint32_t> out(9 * 6);
    scale_pixels(source, {3, 2}, columns, rows, out.data(), 9);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(out[y * 9 + x], source[(y / 3) * 3 + x / 3]) << x << "," << y;
    }
}

struct ModeTapsCase {
    const char* name;
    Scaling scaling;
    int source, destination;
    std::vector<Tap> expected;
};

class ModeTapsTest : public testing::TestWithParam<ModeTapsCase> {};

TEST_P(ModeTapsTest, Table) {
    const ModeTapsCase& c = GetParam();
    EXPECT_EQ(scaling_taps(c.scaling, c.source, c.destination), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Small, ModeTapsTest,
    testing::Values(
        // Nearest: the source pixel under each output pixel's centre, never a blend.
        ModeTapsCase{"nearest_two_and_a_half",
                     Scaling::nearest,
                     2,
                     5,
                     {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}}},
        ModeTapsCase{"nearest_shrink", Scaling::nearest, 4, 2, {{1, 0}, {3, 0}}},
        // Smooth: linear between pixel centres even where sharp would enlarge first.
        ModeTapsCase{"smooth_double", Scaling::smooth, 2, 4, {{0, 0}, {0, 64}, {0, 192}, {1, 0}}},
        ModeTapsCase{"smooth_two_and_a_half",
                     Scaling::smooth,
                     2,
                     5,
                     {{0, 0}, {0, 26}, {0, 128}, {0, 230}, {1, 0}}},
        ModeTapsCase{
            "sharp_is_sharp", Scaling::sharp, 2, 5, {{0, 0}, {0, 0}, {0, 128}, {1, 0}, {1, 0}}}),
    testing_support::CaseName());

// 200 lines onto 960: nearest repeats every line four or five times, in order.
TEST(ScalingTaps, NearestRepeatsEveryLineInOrder) {
    const std::vector<Tap> taps = nearest_taps(200, 960);
    std::vector<int> repeats(200, 0);
    int last = 0;
    for (const Tap& tap : taps) {
        ASSERT_EQ(tap.next_weight, 0);
        ASSERT_GE(tap.first, last);
        last = tap.first;
        ++repeats[static_cast<size_t>(tap.first)];
    }
    for (int count : repeats) ASSERT_TRUE(count == 4 || count == 5) << count;
}

// SharpScaler against the plain scaling, over the window's sizes and others: the whole
// factors widened by repetition, the others through their taps, each drawing again only
// what a change of its source reaches.
struct ScalerCase {
    const char* name;
    Size source, destination;
};

class SharpScalerTest : public testing::TestWithParam<ScalerCase> {};

// Pixels that differ from their neighbours in every channel, so that every blend shows.
std::vector<uint32_t> noise(Size size, uint32_t seed) {
    std::vector<uint32_t> pixels(size_t(size.width) * size.height);
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t& pixel : pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixel = state & 0xFFFFFF;
    }
    return pixels;
}

TEST_P(SharpScalerTest, DrawsWhatThePlainScalingGivesAndOnlyWhatChanged) {
    const ScalerCase& c = GetParam();
    const Size in = c.source, out = c.destination;
    const std::vector<Tap> columns = sharp_taps(in.width, out.width);
    const std::vector<Tap> rows = sharp_taps(in.height, out.height);
    // A wider pitch, whose pixels past the picture's width must stay as they are.
    const int pitch = out.width + 3;
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    std::vector<uint32_t> window(size_t(pitch) * out.height, kUntouched);
    std::vector<uint32_t> expected(window.size(), kUntouched);

    SharpScaler scaler;
    std::vector<uint32_t> source = noise(in, 1);
    const auto draw = [&](bool everything) {
        const std::vector<RowRun> runs =
            scaler.draw(source, in, out, window.data(), pitch, everything);
        scale_pixels(source, in, columns, rows, expected.data(), pitch);
        const auto difference = std::mismatch(window.begin(), window.end(), expected.begin());
        if (difference.first != window.end()) {
            const auto at = difference.first - window.begin();
            ADD_FAILURE() << "differs at " << at % pitch << ", " << at / pitch;
        }
        int drawn = 0;
        for (const RowRun& run : runs) drawn += run.count;
        return drawn;
    };
    const int rows_per_source_row = out.height / in.height + 3;

    EXPECT_EQ(draw(false), out.height);  // the first draw is all of it
    EXPECT_EQ(draw(false), 0);
    for (int row : {0, in.height - 1, in.height / 2}) {
        source[size_t(row) * in.width + size_t(in.width) / 3] ^= 0x102030;
        EXPECT_LE(draw(false), rows_per_source_row) << "source row " << row;
    }
    // A band of rows, as the scroller changes.
    const int band = std::max(1, in.height / 7);
    for (int row = in.height / 2; row < in.height / 2 + band; ++row)
        source[size_t(row) * in.width] += 1;
    EXPECT_LE(draw(false), (band + 1) * rows_per_source_row);
    // A new palette: every pixel another colour.
    for (uint32_t& pixel : source) pixel ^= 0x010101;
    EXPECT_EQ(draw(false), out.height);
    source = noise(in, 2);
    draw(false);
    EXPECT_EQ(draw(true), out.height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SharpScalerTest,
                         testing::Values(
                             // 4 times across, 4.8 down: the 1280 x 960 window.
                             ScalerCase{"graphics_in_crt_window", {320, 200}, {1280, 960}},
                             ScalerCase{"graphics_doubled", {320, 200}, {640, 480}},
                             ScalerCase{"graphics_whole_scale", {320, 200}, {1600, 1200}},
                             // 4.5 across in a 1920 x 1080 screen: through the taps.
                             ScalerCase{"graphics_full_hd", {320, 200}, {1440, 1080}},
                             ScalerCase{"graphics_odd_window", {320, 200}, {1001, 751}},
                             ScalerCase{"graphics_own_size", {320, 200}, {320, 200}},
                             ScalerCase{"graphics_shrunk", {320, 200}, {200, 150}},
                             ScalerCase{"text_in_crt_window", {720, 400}, {1280, 960}},
                             ScalerCase{"text_doubled_across", {720, 400}, {1440, 1080}},
                             ScalerCase{"seven_times", {4, 3}, {28, 5}},
                             ScalerCase{"eight_times", {10, 4}, {80, 32}}),
                         testing_support::CaseName());

}  // namespace
}  // namespace retrace::host
