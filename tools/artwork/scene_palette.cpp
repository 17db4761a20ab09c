#include "tools/artwork/scene_palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace retrace::artwork {

uint8_t PaletteRange::at(double t) const {
    const long step = std::lround(std::clamp(t, 0.0, 1.0) * (count - 1));
    return uint8_t(first + step);
}

namespace {

void fill_range(Palette& palette, PaletteRange range, std::initializer_list<Rgb> stops) {
    fill_ramp(palette, range.first, range.count, stops);
}

// How far entry k of a cycled range of n lies from its entry 0, going either way round.
int distance_round(int k, int n) { return std::min(k, n - k); }

// A star's light over one turn of the range: a slow swell to full brightness and back,
// never quite out, so a cycled star pulses and a still one simply shines.
void fill_twinkle(Palette& palette, PaletteRange range) {
    constexpr Rgb kDim{14, 15, 28};
    constexpr Rgb kBright{58, 60, 63};
    for (int k = 0; k < range.count; ++k) {
        const double wave = 0.5 + 0.5 * std::cos(2 * std::numbers::pi * k / range.count);
        palette[size_t(range.first + k)] = mix(kDim, kBright, wave * wave);
    }
}

// A cross line of the floor seen in depth: entry 0 is the line's core, its neighbours
// either way its glow, the rest the dark floor between lines. The glow is a little
// wider than the gap between two floor rows near the horizon, so a line that runs
// toward the viewer never falls between rows.
void fill_floor_glow(Palette& palette, PaletteRange range) {
    constexpr Rgb kFloor{11, 3, 22};
    constexpr Rgb kLine{60, 18, 58};
    constexpr Rgb kCore{63, 46, 63};
    constexpr double kGlowWidth = 3.4;  // entries
    for (int k = 0; k < range.count; ++k) {
        const double d = distance_round(k, range.count);
        const double glow = std::exp(-(d / kGlowWidth) * (d / kGlowWidth));
        const Rgb lit = mix(kFloor, kLine, glow);
        palette[size_t(range.first + k)] = d == 0 ? mix(lit, kCore, 0.6) : lit;
    }
}

}  // namespace

Palette make_target_palette() {
    using namespace colours;
    Palette palette{};

    palette[kFontOutline] = {34, 8, 2};
    palette[kFontBody] = {63, 40, 6};
    palette[kFontHighlight] = {63, 63, 44};

    // Night above, the last light of dusk at the horizon.
    fill_range(palette, kSky,
               {{1, 2, 9},
                {4, 4, 17},
                {13, 5, 26},
                {30, 8, 32},
                {48, 14, 30},
                {60, 30, 24},
                {63, 44, 22}});
    fill_twinkle(palette, kTwinkle);
    palette[kFaintStar] = {26, 26, 36};
    // Blue-white, cyan, pale gold, ice, cream and white for speeds 1 to 6: bright points
    // on the black of the band.
    palette[kStarFirst + 0] = {40, 48, 63};
    palette[kStarFirst + 1] = {44, 60, 63};
    palette[kStarFirst + 2] = {63, 58, 38};
    palette[kStarFirst + 3] = {52, 63, 63};
    palette[kStarCream] = {63, 63, 50};
    palette[kStarWhite] = {63, 63, 63};

    fill_range(palette, kSun, {{63, 62, 30}, {63, 44, 14}, {63, 24, 20}, {56, 10, 34}});
    fill_range(palette, kMountains, {{14, 4, 26}, {22, 6, 32}});
    fill_range(palette, kBuildings, {{3, 2, 10}, {9, 4, 18}});
    fill_range(palette, kWindows, {{40, 22, 6}, {63, 50, 20}});

    // The title's chrome: sky-lit above its middle, a dark band where the reflected
    // horizon cuts it, then gold ground light below, which stands out from the sky, and
    // a bright rim at its foot. That rim is nearly the white at its head, so the chrome
    // rolls round without a seam when the range is cycled.
    fill_range(palette, kTitleFace,
               {{63, 63, 63},
                {40, 50, 63},
                {16, 26, 52},
                {8, 6, 24},
                {34, 14, 8},
                {60, 38, 10},
                {63, 58, 32},
                {63, 63, 60}});
    palette[kTitleOutline] = {3, 1, 10};
    fill_range(palette, kTitleDepth, {{18, 8, 40}, {7, 2, 22}});
    palette[kTitleGleam] = {63, 63, 63};

    fill_range(palette, kWater, {{4, 2, 12}, {14, 5, 24}, {24, 10, 34}});
    palette[kBeacon] = {63, 8, 8};
    fill_range(palette, kFloorLines, {{30, 8, 44}, {63, 22, 58}});
    fill_floor_glow(palette, kFloorGlow);
    fill_range(palette, kFloorGround, {{11, 3, 22}, {2, 1, 7}});
    palette[kGlint] = {63, 63, 52};
    return palette;
}

}  // namespace retrace::artwork
