#include "host/display/scaling.h"

#include <gtest/gtest.h>

namespace retrace::host {
namespace {

constexpr Size kGraphics{320, 200};
constexpr Size kText{720, 400};
// The first flag chooses square pixels instead of a 4:3 screen; the second limits enlargement to
// whole numbers on each axis.
constexpr PictureShape kCrt{false, false};
constexpr PictureShape kSquare{true, false};
constexpr PictureShape kCrtInteger{false, true};
constexpr PictureShape kSquareInteger{true, true};

// The aspect is a pixel's height over its width: 320/200 is 1.6, and 1.6 / (4/3) gives 1.2. The
// comparison allows a few units of floating-point rounding.
TEST(PixelAspect, BothModesFillAFourToThreeScreen) {
    EXPECT_DOUBLE_EQ(pixel_aspect(kGraphics, kCrt), 1.2);
    EXPECT_DOUBLE_EQ(pixel_aspect(kText, kCrt), 1.35);
    EXPECT_DOUBLE_EQ(pixel_aspect(kGraphics, kSquare), 1.0);
    EXPECT_DOUBLE_EQ(pixel_aspect(kText, kSquare), 1.0);
}

struct RectCase {
    Size source;
    Size area;
    PictureShape shape;
    // Left, top, width, height. Spare space is halved, rounding down: 1920 wide at 720:400 gives
    // height 1067, leaving 13 rows and a top of 6.
    Rect expected;
};

class PictureRectTest : public testing::TestWithParam<RectCase> {};

TEST_P(PictureRectTest, LetterboxesTheScreenShape) {
    const RectCase& c = GetParam();
    EXPECT_EQ(picture_rect(c.source, c.area, c.shape), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PictureRectTest,
    testing::Values(
        // 4:3: bars at the sides of a wide window, above and below in a tall one.
        RectCase{kGraphics, {1920, 1080}, kCrt, {240, 0, 1440, 1080}},
        RectCase{kGraphics, {960, 1000}, kCrt, {0, 140, 960, 720}},
        RectCase{kText, {1920, 1080}, kCrt, {240, 0, 1440, 1080}},
        RectCase{kGraphics, {640, 480}, kCrt, {0, 0, 640, 480}},
        // Square pixels: 16:10.
        RectCase{kGraphics, {1920, 1080}, kSquare, {96, 0, 1728, 1080}},
        RectCase{kText, {1920, 1080}, kSquare, {0, 6, 1920, 1067}},
        // Whole-number scales: the nearest to the aspect that fits (5 x 6 is exact for 4:3,
        // 4 x 5 next), then the largest of those.
        RectCase{kGraphics, {1920, 1080}, kCrtInteger, {320, 40, 1280, 1000}},
        RectCase{kGraphics, {1600, 1200}, kCrtInteger, {0, 0, 1600, 1200}},
        RectCase{kGraphics, {1000, 700}, kCrtInteger, {20, 50, 960, 600}},
        RectCase{kGraphics, {1920, 1080}, kSquareInteger, {160, 40, 1600, 1000}},
        RectCase{kText, {960, 600}, kSquareInteger, {120, 100, 720, 400}},
        RectCase{kText, {1920, 1080}, kCrtInteger, {240, 140, 1440, 800}},
        // Too small for even a scale of 1: the plain fit.
        RectCase{kText, {640, 400}, kSquareInteger, {0, 22, 640, 356}},
        // Nothing to draw into.
        RectCase{kGraphics, {0, 0}, kCrt, {0, 0, 0, 0}}));

struct PrescaleCase {
    Size source;
    Rect picture;
    Size expected;
};

class SharpPrescaleTest : public testing::TestWithParam<PrescaleCase> {};

// Each axis takes the whole part of picture size over source size, but at least 1. For 1440x1080
// from 320x200, 4.5 and 5.4 become 4 and 5, so the axes may differ.
TEST_P(SharpPrescaleTest, StaysWithinThePicture) {
    const PrescaleCase& c = GetParam();
    EXPECT_EQ(sharp_prescale(c.source, c.picture), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Factors, SharpPrescaleTest,
    testing::Values(PrescaleCase{kGraphics, {240, 0, 1440, 1080}, {4, 5}},
                    PrescaleCase{kGraphics, {0, 0, 960, 720}, {3, 3}},
                    PrescaleCase{kGraphics, {0, 0, 1280, 800}, {4, 4}},
                    PrescaleCase{kText, {0, 0, 960, 720}, {1, 1}},
                    PrescaleCase{kText, {0, 0, 1440, 1080}, {2, 2}},
                    // Smaller than the source: no enlargement, the linear fit shrinks it.
                    PrescaleCase{kText, {0, 0, 640, 356}, {1, 1}}));

struct WindowCase {
    Size desktop;
    PictureShape shape;
    Size expected;
};

class InitialWindowTest : public testing::TestWithParam<WindowCase> {};

// The multiple must fit within nine tenths of the desktop, not all of it. On 1280x1024 that leaves
// 1152x921, so 4:3 gets 960x720 although 1280x960 would fit the bare desktop.
TEST_P(InitialWindowTest, LargestMultipleThatFits) {
    const WindowCase& c = GetParam();
    EXPECT_EQ(initial_window_size(c.desktop, c.shape), c.expected);
}

// With whole-number scales at 4:3, 1920x1080 leaves 1728x972: 4 x 5 needs 1000 rows, so 3 x 4
// gives 960x800.
INSTANTIATE_TEST_SUITE_P(Desktops, InitialWindowTest,
                         testing::Values(WindowCase{{1920, 1080}, kCrt, {1280, 960}},
                                         WindowCase{{1280, 1024}, kCrt, {960, 720}},
                                         WindowCase{{3840, 2160}, kCrt, {2560, 1920}},
                                         WindowCase{{1920, 1080}, kSquare, {1280, 800}},
                                         WindowCase{{1280, 1024}, kSquareInteger, {960, 600}},
                                         WindowCase{{1920, 1080}, kCrtInteger, {960, 800}},
                                         // Smaller than one multiple: the shape, as large as fits.
                                         WindowCase{{320, 240}, kCrt, {288, 216}}));

}  // namespace
}  // namespace retrace::host
