// The scroller's big font: 40 glyphs of 32 x 29 pixels in the colours 0, 2, 3 and 254,
// laid out as a sheet of 10 glyphs by 4.
#pragma once

#include <string>

#include "tools/artwork/indexed_image.h"

namespace retrace::artwork {

inline constexpr int kGlyphWidth = 32;
inline constexpr int kGlyphHeight = 29;
inline constexpr int kGlyphCount = 40;
inline constexpr int kSheetColumns = 10;
inline constexpr int kBlankGlyph = kGlyphCount - 1;

// The character each glyph writes, in glyph order; the last, the blank glyph, is a space.
std::string font_charset();

// Glyph g is the block at x = (g % 10) * 32, y = (g / 10) * 29.
IndexedImage make_font_sheet();

}  // namespace retrace::artwork
