// The 80 x 25 colour text screen (mode 03h) as the VGA shows it: 720 x 400 pixels in
// cells of 9 x 16, the character shapes from an 8 x 16 font.
//
// Per scan line the CRTC's 5-bit row scan counter picks the glyph line; it starts the
// top text row at the Preset Row Scan (CRTC 08h bits 0-4) and ends a character row
// when it reaches the maximum scan line, 15, so a preset of 16-31 first counts up to
// 31 and wraps, giving the top row extra lines that no glyph covers.
// Attribute byte: bits 0-3 foreground, 4-6 background, bit 7 blink (mode 03h enables
// blinking, so only 8 background colours). The ninth pixel column is background,
// except for C0h-DFh, where it repeats the eighth (line graphics enable) so that box
// lines join.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/vga/text_font.h"

namespace retrace::pc {

inline constexpr int kTextScreenWidth = 720;
inline constexpr int kTextScreenHeight = 400;
inline constexpr size_t kTextScreenRgbBytes = size_t{kTextScreenWidth} * kTextScreenHeight * 3;

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

struct TextScreen {
    // Character, attribute; 80 x 25, row-major (4,000 bytes). Bytes past the 25th row,
    // when given, show in the lines that a preset row scan of 1-15 brings up from
    // below; without them those lines are black (character 0, attribute 0).
    std::span<const uint8_t> cells;
    std::array<Rgb, 16> colours;  // the 16 attribute colours
    uint8_t preset_row_scan = 0;  // CRTC 08h bits 0-4
    uint8_t cursor_row = 0, cursor_column = 0;
    uint8_t cursor_start = 13, cursor_end = 14;  // CRTC 0Ah/0Bh scan lines, mode 03h values
    bool cursor_phase_on = true;                 // the cursor's blink phase
    bool blink_phase_on = true;  // when off, characters with attribute bit 7 show background
};

// Writes the 400 scan lines as 720 pixels of red, green, blue each, top line first.
// An rgb span shorter than kTextScreenRgbBytes receives only the whole lines that fit.
void render_text_screen(const TextScreen& screen, const TextFont& font, std::span<uint8_t> rgb);

// The VGA's blink counters run from the vertical retrace: the cursor toggles every 8
// refreshes, blinking characters every 16. Refresh 0 starts an on phase.
bool cursor_phase_on(uint64_t refresh);
bool blink_phase_on(uint64_t refresh);

}  // namespace retrace::pc
