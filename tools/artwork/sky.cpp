#include "tools/artwork/sky.h"

#include <algorithm>
#include <cmath>

#include "tools/artwork/deterministic_random.h"
#include "tools/artwork/picture_layout.h"
#include "tools/artwork/scene_palette.h"

namespace retrace::artwork {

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

bool is_sky(uint8_t colour) {
    return colour >= colours::kSky.first && colour <= colours::kSky.last();
}

// Stars are drawn once the title and the skyline stand, only where the sky shows all
// round them: none is hidden, and none touches a letter or a roof.
bool open_sky(const IndexedImage& picture, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (!picture.contains(x + dx, y + dy) || !is_sky(picture.at(x + dx, y + dy)))
                return false;
    return true;
}

}  // namespace

void paint_sky(IndexedImage& picture) {
    // The ramp ends where the mountains' valley hides the sky, so all of it is seen.
    constexpr double kLowestSkyRow = 128;
    for (int y = 0; y <= kWaterBottom; ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.set(x, y, dithered(colours::kSky, std::min(1.0, y / kLowestSkyRow), x, y));
}

void paint_stars(IndexedImage& picture) {
    DeterministicRandom random(0x5eed5ca1);
    constexpr int kStarCount = 120;
    int twinkling = 0;
    for (int i = 0; i < kStarCount; ++i) {
        const int x = random.between(2, picture.width() - 3);
        // Fewer stars toward the horizon, where the dusk is bright.
        const int y = int(2 + 88 * std::pow(random.between(0, 1000) / 1000.0, 1.6));
        if (in_sun(x, y, 6) || !open_sky(picture, x, y)) continue;
        const int kind = random.between(0, 9);
        if (kind < 4) {
            picture.set(x, y, colours::kFaintStar);
        } else if (kind < 7) {
            // Each twinkling star starts at its own place in the range, so when the
            // range is cycled they swell one after another, not all at once.
            picture.set(x, y, colours::kTwinkle.wrapped(7 * twinkling++));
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

}  // namespace retrace::artwork
