// The intro's TargetPalette and where each part of the artwork keeps its colours in it.
//
// The plan, entry by entry (every entry has a use):
//
//   0          black: the scroller's band, and the only colour the star streaks draw over
//   1          the title's dark rim
//   2, 3, 254  the scroller font's outline, body and highlight
//   4-59       the sky, night at the top to the last light of dusk at the horizon
//   60-79      twinkling stars                         cycled: every star pulses in turn
//   80         faint stars
//   81-86      the star streaks' six speeds, also the picture's brightest stars
//   87-102     the sun, pale gold at the top to rose at the horizon
//   103-110    the far mountains
//   111-118    the city's towers
//   119-126    lit windows
//   127-188    the title's chrome, one entry for each of its 62 rows
//                                                      cycled: the chrome rolls down
//   189-192    the title's depth
//   193        the title's gleam
//   194-198    the water, and the city's light on its ripples
//   199        the beacon on the tallest tower
//   200-207    the floor's lines that run toward the viewer, far to near
//   208-239    the floor's cross lines, one entry for each 1/32 of a grid cell in depth
//                                                      cycled: the lines run toward the viewer
//   240-253    the floor's ground where it falls away at its far corners, into the dark
//   255        the sun's glints on the water and the floor
//
// The three cycled ranges are drawn so that a rotation by one entry a frame moves them
// on smoothly: each range wraps round without a seam. The stored configuration leaves
// them still; the showcase image cycles them (image/showcase.cpp holds its table).
#pragma once

#include <cstdint>

#include "tools/artwork/palette.h"

namespace retrace::artwork {

// A run of palette entries that holds one ramp of colours.
struct PaletteRange {
    int first;
    int count;

    uint8_t last() const { return uint8_t(first + count - 1); }
    // The entry a fraction t (0 to 1) of the way along the ramp.
    uint8_t at(double t) const;
    // The entry step places along, wrapped into the range: for the cycled ranges.
    uint8_t wrapped(int step) const { return uint8_t(first + ((step % count) + count) % count); }
};

namespace colours {

inline constexpr uint8_t kBlack = 0;
inline constexpr uint8_t kTitleOutline = 1;

// The scroller font's three shades. They stay apart from every ramp so that the font
// reads the same wherever the picture's colours change.
inline constexpr uint8_t kFontOutline = 2;
inline constexpr uint8_t kFontBody = 3;
inline constexpr uint8_t kFontHighlight = 254;

inline constexpr PaletteRange kSky{4, 56};
inline constexpr PaletteRange kTwinkle{60, 20};

// The star streaks draw speed s in entry 80 + s; the picture's own brightest stars use
// the same entries. A streak of speed 5 wipes any pixel of its own colour that it
// passes, so the few picture pixels in kStarCream show that rule at work.
inline constexpr uint8_t kFaintStar = 80;
inline constexpr uint8_t kStarFirst = 81;
inline constexpr uint8_t kStarCream = 85;
inline constexpr uint8_t kStarWhite = 86;
inline constexpr uint8_t kStarLast = 86;

inline constexpr PaletteRange kSun{87, 16};
inline constexpr PaletteRange kMountains{103, 8};
inline constexpr PaletteRange kBuildings{111, 8};
inline constexpr PaletteRange kWindows{119, 8};
inline constexpr PaletteRange kTitleFace{127, 62};
inline constexpr PaletteRange kTitleDepth{189, 4};
inline constexpr uint8_t kTitleGleam = 193;
inline constexpr PaletteRange kWater{194, 5};
inline constexpr uint8_t kBeacon = 199;
inline constexpr PaletteRange kFloorLines{200, 8};
inline constexpr PaletteRange kFloorGlow{208, 32};
inline constexpr PaletteRange kFloorGround{240, 14};
inline constexpr uint8_t kGlint = 255;

}  // namespace colours

Palette make_target_palette();

}  // namespace retrace::artwork
