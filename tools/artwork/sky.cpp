#include "tools/artwork/sky.h"

#include <cmath>

#include "tools/artwork/deterministic_random.h"
#include "tools/artwork/picture_layout.h"
#include "tools/artwork/scene_palette.h"

namespace artwork {

namespace {

// A 4 x 4 ordered dither: neighbouring sky entries interleave where the ramp steps, so
// the 76 entries give a gradient without visible bands.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

double dither_threshold(int x, int y) { return (kBayer[y & 3][x & 3] + 0.5) / 16.0; }

uint8_t dithered(const PaletteRange& range, double t, int x, int y) {
    const double position = t * (range.count - 1);
    const int step = int(position + dither_threshold(x, y));
    return uint8_t(range.first + (step < range.count ? step : range.count - 1));
}

bool in_sun(int x, int y, int margin) {
    const int dx = x - kSunCentreX;
    const int dy = y - kSunCentreY;
    const int radius = kSunRadius + margin;
    return dx * dx + dy * dy <= radius * radius;
}

// Through its lower half the sun is cut by bands of sky that widen toward the horizon.
bool sun_gap(int y) {
    const int from_middle = y - (kSunCentreY - 18);
    if (from_middle < 0) return false;
    const int period = 6;
    const int gap = 1 + from_middle / 12;
    return from_middle % period >= period - gap;
}

}  // namespace

void paint_sky(IndexedImage& picture) {
    for (int y = 0; y <= kWaterBottom; ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.set(x, y, dithered(colours::kSky, double(y) / kHorizon, x, y));
}

void paint_stars(IndexedImage& picture) {
    DeterministicRandom random(0x5eed5ca1);
    constexpr int kStarCount = 90;
    for (int i = 0; i < kStarCount; ++i) {
        const int x = random.between(2, picture.width() - 3);
        // Fewer stars toward the horizon, where the dusk is bright.
        const int y = int(2 + 88 * std::pow(random.between(0, 1000) / 1000.0, 1.6));
        if (in_sun(x, y, 6)) continue;
        const int kind = random.between(0, 9);
        if (kind < 6) {
            picture.set(x, y, colours::kFaintStar);
        } else if (kind < 9) {
            picture.set(x, y, uint8_t(random.between(colours::kStarFirst, colours::kStarLast)));
        } else {
            // A bright star with four short rays.
            picture.set(x, y, colours::kStarWhite);
            for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                picture.set(x + dx, y + dy, colours::kStarCream);
        }
    }
}

void paint_sun(IndexedImage& picture) {
    const int top = kSunCentreY - kSunRadius;
    for (int y = top; y <= kHorizon; ++y) {
        if (sun_gap(y)) continue;
        const double t = double(y - top) / (2 * kSunRadius);
        for (int x = kSunCentreX - kSunRadius; x <= kSunCentreX + kSunRadius; ++x)
            if (in_sun(x, y, 0)) picture.set(x, y, colours::kSun.at(t));
    }
}

}  // namespace artwork
