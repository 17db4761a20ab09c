#include "host/record/frame_painter.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "host/display/screen_picture.h"
#include "host/record/frame_pool.h"
#include "tests/case_name.h"

namespace retrace::record_test {
namespace {

using host::Rect;
using host::Size;
using host::Tap;
using host::record::FramePainter;
using host::record::PixelLayout;

struct SizeCase {
    const char* name;
    Size frame;
};

class PainterVideoLevels : public testing::TestWithParam<SizeCase> {};

// A picture of the graphics screen in which every pixel's colour differs from its
// neighbours'.
std::vector<uint32_t> distinct_pixels() {
    std::vector<uint32_t> pixels(size_t{320} * 200);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>((i * 2654435761u) >> 8) & 0xFFFFFF;
    return pixels;
}

// Whatever way the painter widens a row, every Y of a row that blends no two source rows
// is its source pixel's, every Cb and Cr of two such rows from one source row is the
// average of its two frame columns' source pixels, and the bars are black.
TEST_P(PainterVideoLevels, PlainRowsCarryTheirSourcePixelsLevelsAndTheBarsAreBlack) {
    const Size frame_size = GetParam().frame;
    const FramePainter painter(frame_size, host::Scaling::sharp, PixelLayout::yuv420p);
    const host::record::FramePool pool(frame_size.width, frame_size.height, painter.pixel_format());
    host::record::FramePtr frame = pool.frame();
    ASSERT_TRUE(frame);
    const std::vector<uint32_t> pixels = distinct_pixels();
    painter.paint(pixels, host::kGraphicsSize, *frame);

    const Rect place = host::picture_rect(host::kGraphicsSize, frame_size, host::PictureShape{});
    const std::vector<Tap> columns = host::scaling_taps(host::Scaling::sharp, 320, place.width);
    const std::vector<Tap> rows = host::scaling_taps(host::Scaling::sharp, 200, place.height);
    const auto source_row = [&](int y) -> const Tap* {
        if (y < place.y || y >= place.y + place.height) return nullptr;
        return &rows[static_cast<size_t>(y - place.y)];
    };
    const auto inside = [&](int x) { return x >= place.x && x < place.x + place.width; };
    const auto levels = [&](int x, const Tap& row) {
        return host::record::video_levels(
            pixels[static_cast<size_t>(row.first) * 320 +
                   static_cast<size_t>(columns[static_cast<size_t>(x - place.x)].first)]);
    };
    const auto plane = [&](int index, int x, int y) {
        return frame->data[index][static_cast<ptrdiff_t>(y) * frame->linesize[index] + x];
    };
    int checked = 0;
    for (int y = 0; y < frame_size.height; ++y) {
        const Tap* row = source_row(y);
        for (int x = 0; x < frame_size.width; ++x) {
            if (row == nullptr || !inside(x)) {
                ASSERT_EQ(plane(0, x, y), 16) << x << "," << y;
            } else if (row->next_weight == 0 &&
                       columns[static_cast<size_t>(x - place.x)].next_weight == 0) {
                ASSERT_EQ(plane(0, x, y), levels(x, *row) >> 16) << x << "," << y;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
    for (int y = 0; y < frame_size.height / 2; ++y) {
        const Tap* upper = source_row(2 * y);
        const Tap* lower = source_row(2 * y + 1);
        for (int x = 0; x < frame_size.width / 2; ++x) {
            const bool left = inside(2 * x), right = inside(2 * x + 1);
            if (!left && !right) {
                ASSERT_EQ(plane(1, x, y), 128) << x << "," << y;
                ASSERT_EQ(plane(2, x, y), 128) << x << "," << y;
                continue;
            }
            if (!left || !right || upper == nullptr || lower == nullptr ||
                upper->next_weight != 0 || !(*upper == *lower) ||
                columns[static_cast<size_t>(2 * x - place.x)].next_weight != 0 ||
                columns[static_cast<size_t>(2 * x + 1 - place.x)].next_weight != 0)
                continue;
            const uint32_t a = levels(2 * x, *upper), b = levels(2 * x + 1, *upper);
            ASSERT_EQ(plane(1, x, y), ((a >> 8 & 0xFF) + (b >> 8 & 0xFF) + 1) >> 1)
                << x << "," << y;
            ASSERT_EQ(plane(2, x, y), ((a & 0xFF) + (b & 0xFF) + 1) >> 1) << x << "," << y;
        }
    }
}

// Whole multiples of the picture and not, with bars at the sides, above and below.
INSTANTIATE_TEST_SUITE_P(Sizes, PainterVideoLevels,
                         testing::Values(SizeCase{"twice_320x200", {640, 480}},
                                         SizeCase{"four_times", {1280, 960}},
                                         SizeCase{"four_times_with_side_bars", {1400, 960}},
                                         SizeCase{"four_times_with_bars_above", {1280, 1100}},
                                         SizeCase{"uneven", {1000, 750}},
                                         SizeCase{"wide_screen", {1920, 1080}}),
                         testing_support::CaseName());

}  // namespace
}  // namespace retrace::record_test
