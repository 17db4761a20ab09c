#include "tools/artwork/skyline.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tools/artwork/deterministic_random.h"
#include "tools/artwork/picture_layout.h"
#include "tools/artwork/scene_palette.h"

namespace retrace::artwork {

namespace {

// The ridge falls toward the middle, where the sun sets in the valley, with a few slow
// waves on it: smooth, and the same every time.
int ridge_row(int x) {
    const double t = x / double(kPictureWidth) * 2 * std::numbers::pi;
    const double from_middle = std::abs(x - kSunCentreX) / double(kSunCentreX);
    const double height = 22 * std::pow(from_middle, 1.3) + 4 * std::sin(t * 2.7 + 1.9) +
                          2.5 * std::sin(t * 6.1 + 0.3) + 1.2 * std::sin(t * 13.3 + 2.2);
    return int(std::lround(128 - height));
}

// Building tops stay low in the middle, so the sun sets between the towers.
int skyline_height(int centre_x, DeterministicRandom& random) {
    const double from_middle = std::abs(centre_x - kSunCentreX) / double(kSunCentreX);
    const int tallest = int(10 + 28 * std::pow(from_middle, 0.8));
    return random.between(tallest / 2, tallest) + 6;
}

void paint_windows(IndexedImage& picture, int left, int right, int top,
                   DeterministicRandom& random) {
    for (int y = top + 3; y < kStreetRow - 2; y += 3)
        for (int x = left + 2; x < right - 1; x += 3) {
            if (!random.chance(0.3)) continue;
            const uint8_t lamp = colours::kWindows.at(random.between(0, 100) / 100.0);
            // One window in fifty burns in the cream of the stars.
            picture.set(x, y, random.chance(0.02) ? colours::kStarCream : lamp);
        }
}

}  // namespace

void paint_mountains(IndexedImage& picture) {
    for (int x = 0; x < picture.width(); ++x) {
        const int top = ridge_row(x);
        for (int y = top; y <= kStreetRow; ++y) {
            const double depth = std::min(1.0, (y - top) / 24.0);
            picture.set(x, y, colours::kMountains.at(1.0 - depth));
        }
    }
}

void paint_city(IndexedImage& picture) {
    DeterministicRandom random(0xc17e5);
    struct Building {
        int left;
        int right;
        int top;
    };
    std::vector<Building> buildings;
    for (int x = -4; x < picture.width();) {
        const int width = random.between(9, 22);
        buildings.push_back({x, x + width, kStreetRow - skyline_height(x + width / 2, random)});
        x += width + random.between(-3, 1);
    }
    // Far towers first, so that nearer, lower ones overlap them.
    std::stable_sort(buildings.begin(), buildings.end(),
                     [](const Building& a, const Building& b) { return a.top < b.top; });
    // Three neighbouring shades, in turn, tell the towers apart; the far half of them,
    // the tall ones drawn first, stands three shades lighter in the haze.
    int turn = 0;
    for (const Building& building : buildings) {
        const int haze = 2 * turn < int(buildings.size()) ? 3 : 0;
        const uint8_t colour = uint8_t(colours::kBuildings.first + haze + turn++ % 3);
        picture.fill_rect(building.left, building.top, building.right - building.left,
                          kStreetRow - building.top + 1, colour);
        // The edge that faces the sun catches a little light.
        const int lit_edge =
            building.left + building.right < 2 * kSunCentreX ? building.right - 1 : building.left;
        for (int y = building.top; y <= kStreetRow; ++y)
            picture.set(lit_edge, y, uint8_t(colours::kBuildings.last() - 1));
        picture.fill_rect(building.left, building.top, building.right - building.left, 1,
                          colours::kBuildings.last());
        paint_windows(picture, building.left, building.right, building.top, random);
    }
    // A mast with a warning light on the tallest tower.
    const Building& tallest = buildings.front();
    const int mast_x = (tallest.left + tallest.right) / 2;
    for (int y = tallest.top - 6; y < tallest.top; ++y)
        picture.set(mast_x, y, colours::kBuildings.last());
    picture.set(mast_x, tallest.top - 7, colours::kBeacon);
}

void paint_water(IndexedImage& picture) {
    DeterministicRandom random(0x3a7e7);
    for (int y = kWaterTop; y <= kWaterBottom; ++y) {
        const double t = double(y - kWaterTop) / (kWaterBottom - kWaterTop);
        // Darker toward the viewer; the last entry is kept for the ripples.
        for (int x = 0; x < picture.width(); ++x)
            picture.set(x, y, colours::kWater.at(0.75 * (1.0 - t)));
        // Ripples that catch the city's lights and, in the middle, the sun.
        for (int ripple = 0; ripple < 14; ++ripple) {
            const int x = random.between(0, picture.width() - 1);
            const int length = random.between(2, 6);
            const int from_sun = std::abs(x - kSunCentreX);
            const uint8_t colour = from_sun < 6            ? colours::kGlint
                                   : from_sun < kSunRadius ? colours::kSun.at(0.4 + 0.5 * t)
                                                           : colours::kWater.last();
            for (int i = 0; i < length; ++i) picture.set(x + i, y, colour);
        }
    }
}

}  // namespace retrace::artwork
