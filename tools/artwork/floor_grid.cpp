#include "tools/artwork/floor_grid.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "tools/artwork/picture_layout.h"
#include "tools/artwork/scene_palette.h"

namespace artwork {

namespace {

// The floor is a plane below the eye: a row d pixels below the vanishing row shows the
// floor at depth kFocal / d, and a cross line lies wherever that depth passes a whole
// number of grid cells.
constexpr double kFocal = 330.0;
constexpr double kCellDepth = 1.0;
// Grid spacing in pixels along the floor's top row; it widens toward the viewer.
constexpr double kSpacingAtTop = 22.0;

double distance_below_vanishing(int y) { return y - kVanishingRow + 0.5; }

double nearness(int y) { return double(y - kFloorTop) / (kPictureHeight - 1 - kFloorTop); }

// True where a cross line, one that runs parallel to the horizon, crosses row y.
bool on_cross_line(int y) {
    const double depth_above = kFocal / (distance_below_vanishing(y) - 0.5);
    const double depth_below = kFocal / (distance_below_vanishing(y) + 0.5);
    return std::floor(depth_above / kCellDepth) != std::floor(depth_below / kCellDepth);
}

// The floor is polished: the sun's reflection lies on it as level streaks on every
// other row, of uneven width, bright in the middle and redder toward their ends. Answers
// how far along the streak the pixel lies (0 in the middle, 1 at the ends), or nothing.
std::optional<double> sun_reflection(int x, int y) {
    const int from_top = y - kFloorTop;
    if (from_top % 2 != 0) return std::nullopt;
    const int half_width = 10 + from_top + (from_top * 5) % 7;
    const int from_middle = std::abs(x - kSunCentreX);
    if (from_middle >= half_width) return std::nullopt;
    return double(from_middle) / half_width;
}

}  // namespace

void paint_floor(IndexedImage& picture) {
    const double top_distance = distance_below_vanishing(kFloorTop);
    for (int y = kFloorTop; y < picture.height(); ++y) {
        const double t = nearness(y);
        const uint8_t base = colours::kFloor.at(t);
        const uint8_t line = colours::kFloorLines.at(0.35 + 0.65 * t);
        const uint8_t soft = colours::kFloorLines.at(0.1 + 0.35 * t);
        const bool cross = y == kFloorTop || on_cross_line(y);
        const double spacing = kSpacingAtTop * distance_below_vanishing(y) / top_distance;
        for (int x = 0; x < picture.width(); ++x) {
            // Lines that run into the distance: one pixel wide, with softer pixels beside
            // it where the line's centre falls near a pixel's edge.
            const double from_centre = (x + 0.5 - kSunCentreX) / spacing;
            const double off_line = std::abs(from_centre - std::round(from_centre)) * spacing;
            uint8_t colour = base;
            if (const auto along = sun_reflection(x, y))
                colour = colours::kSun.at(0.35 + 0.65 * *along);
            if (cross) colour = line;
            else if (off_line < 0.5) colour = line;
            else if (off_line < 1.2) colour = soft;
            picture.set(x, y, colour);
        }
    }
}

}  // namespace artwork
