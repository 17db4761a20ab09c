// The character shapes the text display draws from: 256 glyphs of 8 x 16, in code
// page 437 order, as the VGA's character generator holds them.
#pragma once

#include <array>
#include <cstdint>

namespace retrace::pc {

inline constexpr int kGlyphHeight = 16;

struct TextFont {
    // Glyph c, scan line y: rows[c * 16 + y]; bit 7 is the leftmost pixel.
    std::array<uint8_t, 256 * kGlyphHeight> rows;
};

}  // namespace retrace::pc
