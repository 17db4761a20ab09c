// The intro's TargetPalette and where each part of the artwork keeps its colours in it.
#pragma once

#include <cstdint>

#include "tools/artwork/palette.h"

namespace artwork {

// A run of palette entries that holds one ramp of colours.
struct PaletteRange {
    int first;
    int count;

    uint8_t last() const { return uint8_t(first + count - 1); }
    // The entry a fraction t (0 to 1) of the way along the ramp.
    uint8_t at(double t) const;
};

namespace colours {

inline constexpr uint8_t kBlack = 0;

// The scroller font's three shades. They stay apart from every ramp so that the font
// reads the same wherever the picture's colours change.
inline constexpr uint8_t kFontOutline = 2;
inline constexpr uint8_t kFontBody = 3;
inline constexpr uint8_t kFontHighlight = 254;

// The star streaks draw speed s in entry 80 + s; the picture's own stars use the same
// bright entries. A streak of speed 5 wipes any pixel of its own colour that it passes,
// so the few picture pixels in kStarCream show that rule at work.
inline constexpr uint8_t kStarFirst = 81;
inline constexpr uint8_t kStarCream = 85;
inline constexpr uint8_t kStarWhite = 86;
inline constexpr uint8_t kStarLast = 86;
inline constexpr uint8_t kFaintStar = 80;

inline constexpr PaletteRange kSky{4, 76};
inline constexpr PaletteRange kSun{87, 12};
inline constexpr PaletteRange kMountains{99, 8};
inline constexpr PaletteRange kBuildings{107, 8};
inline constexpr PaletteRange kWindows{115, 8};
inline constexpr PaletteRange kTitleFace{123, 32};
inline constexpr uint8_t kTitleOutline = 155;
inline constexpr PaletteRange kTitleDepth{156, 4};
inline constexpr uint8_t kTitleGleam = 160;
inline constexpr PaletteRange kWater{163, 8};
inline constexpr PaletteRange kFloor{171, 16};
inline constexpr PaletteRange kFloorLines{187, 16};
inline constexpr uint8_t kBeacon = 203;

}  // namespace colours

Palette make_target_palette();

}  // namespace artwork
