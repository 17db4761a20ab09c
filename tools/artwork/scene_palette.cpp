#include "tools/artwork/scene_palette.h"

#include <algorithm>
#include <cmath>

namespace artwork {

uint8_t PaletteRange::at(double t) const {
    const long step = std::lround(std::clamp(t, 0.0, 1.0) * (count - 1));
    return uint8_t(first + step);
}

namespace {

void fill_range(Palette& palette, PaletteRange range, std::initializer_list<Rgb> stops) {
    fill_ramp(palette, range.first, range.count, stops);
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
               {{1, 2, 9}, {4, 4, 17}, {13, 5, 26}, {30, 8, 32}, {48, 14, 30}, {60, 30, 24},
                {63, 44, 22}});
    palette[kFaintStar] = {26, 26, 36};
    // Blue-white, cyan, pale gold, ice, cream and white for speeds 1 to 6.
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
    // horizon cuts it, then gold ground light below, which stands out from the sky.
    fill_range(palette, kTitleFace,
               {{63, 63, 63}, {40, 50, 63}, {16, 26, 52}, {8, 6, 24}, {34, 14, 8},
                {60, 38, 10}, {63, 60, 34}});
    palette[kTitleOutline] = {3, 1, 10};
    fill_range(palette, kTitleDepth, {{18, 8, 40}, {7, 2, 22}});
    palette[kTitleGleam] = {63, 63, 63};

    fill_range(palette, kWater, {{4, 2, 12}, {18, 6, 28}});
    fill_range(palette, kFloor, {{26, 6, 34}, {4, 1, 10}});
    fill_range(palette, kFloorLines, {{24, 8, 40}, {63, 20, 56}});
    palette[kBeacon] = {63, 8, 8};
    return palette;
}

}  // namespace artwork
