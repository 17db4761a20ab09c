#include "tools/artwork/floor_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "tools/artwork/picture_layout.h"
#include "tools/artwork/scene_palette.h"

namespace retrace::artwork {

namespace {

// The floor is a gently curved plain below the eye, the top of a very small world: a
// point at depth z (in grid cells) and x pixels from the middle shows d = kFocal / z +
// kSag * x² * z / kFocal² rows below the vanishing row. Its far edge therefore falls away
// toward the sides, and every cross line bows down at its ends. That bow is what the
// reveal shows best: while it smears the floor's rows over the screen, a row meets a
// cross line at the sides first and then ever nearer the middle, so the glow closes in
// from both edges instead of flashing over the whole screen at once.
constexpr double kFocal = 450.0;
constexpr double kSag = 2.4;
// The lines that run toward the viewer stand this many cells apart.
constexpr double kLaneWidth = 0.7;
// Where the floor falls away toward its far corners the cross lines crowd closer than
// its rows; they fade into the dark ground there, between these depths.
constexpr double kFadeFrom = 12.0;
constexpr double kFadeTo = 15.0;

constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

double dither_threshold(int x, int y) { return (kBayer[y & 3][x & 3] + 0.5) / 16.0; }

double nearness(int y) { return double(y - kFloorTop) / (kPictureHeight - 1 - kFloorTop); }

// The depth of the floor at a pixel: the nearer root of
// kSag * x² / kFocal² * z² - d * z + kFocal = 0, d the pixel centre's distance below the
// vanishing row. Every floor pixel lies below the far edge, so the root exists.
double floor_depth(int x, int y) {
    const double from_middle = x + 0.5 - kSunCentreX;
    const double d = y - kVanishingRow + 0.5;
    const double a = kSag * from_middle * from_middle / (kFocal * kFocal);
    if (a < 1e-12) return kFocal / d;
    return (d - std::sqrt(d * d - 4 * a * kFocal)) / (2 * a);
}

// The glow entry of a pixel's depth within a grid cell: entry 0 where a cross line lies,
// the entries after it nearer the viewer. A cycle that moves the colours one entry up the
// range therefore moves every line toward the viewer, the near floor, whose rows span
// less depth, passing it on more slowly. A pixel's depth falls between two entries; the
// dither takes them in proportion, so a line glides from row to row instead of jumping.
uint8_t cross_line_entry(double depth, int x, int y) {
    const double steps = (depth - std::floor(depth)) * colours::kFloorGlow.count;
    const int below = int(std::floor(steps));
    const bool upper = dither_threshold(x, y) < steps - below;
    return colours::kFloorGlow.wrapped(-(below + (upper ? 1 : 0)));
}

// The floor is polished: the sun's reflection lies on it as level streaks on every
// other row, of uneven width, glinting in the middle and redder toward their ends.
// Answers how far along the streak the pixel lies (0 in the middle, 1 at the ends), or
// nothing.
std::optional<double> sun_reflection(int x, int y) {
    const int from_top = y - kFloorTop;
    if (from_top % 2 != 0) return std::nullopt;
    const int half_width = 10 + from_top + (from_top * 5) % 7;
    const int from_middle = std::abs(x - kSunCentreX);
    if (from_middle >= half_width) return std::nullopt;
    return double(from_middle) / half_width;
}

// How much of the floor at this depth shows its cross lines, 1 near to 0 far away.
double line_share(double depth) {
    return std::clamp((kFadeTo - depth) / (kFadeTo - kFadeFrom), 0.0, 1.0);
}

// The ground between the lines darkens with depth beyond the fade, so the floor's far
// corners fall away into the night.
uint8_t ground_entry(double depth) {
    constexpr double kDarkest = 15.7;  // the depth of the far corners
    return colours::kFloorGround.at((depth - kFadeFrom) / (kDarkest - kFadeFrom));
}

}  // namespace

void paint_floor(IndexedImage& picture) {
    for (int y = kFloorTop; y < picture.height(); ++y) {
        const double t = nearness(y);
        const uint8_t line = colours::kFloorLines.at(0.4 + 0.6 * t);
        const uint8_t soft = colours::kFloorLines.at(0.4 * t);
        for (int x = 0; x < picture.width(); ++x) {
            const double depth = floor_depth(x, y);
            // Lines that run into the distance: one pixel wide, with softer pixels beside
            // it where the line's centre falls near a pixel's edge.
            const double lanes = (x + 0.5 - kSunCentreX) * depth / kFocal / kLaneWidth;
            const double off_line =
                std::abs(lanes - std::round(lanes)) * kLaneWidth * kFocal / depth;
            const bool shows_line = dither_threshold(x + 1, y + 2) < line_share(depth);
            uint8_t colour = shows_line ? cross_line_entry(depth, x, y) : ground_entry(depth);
            if (const auto along = sun_reflection(x, y))
                colour = *along < 0.12 ? colours::kGlint : colours::kSun.at(0.35 + 0.65 * *along);
            if (off_line < 0.5)
                colour = line;
            else if (off_line < 1.2)
                colour = soft;
            picture.set(x, y, colour);
        }
    }
}

}  // namespace retrace::artwork
