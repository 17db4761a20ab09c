// The letter shapes of the intro's lettering, drawn by hand on a grid of 5 columns and
// 7 rows, for the picture's title. Its letters are big enough for whole cells and
// corner triangles to read as chrome facets; the scroller's smaller font is drawn with a
// pen over the same grid instead (stroke_glyphs.h).
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace retrace::artwork {

inline constexpr int kDesignColumns = 5;
inline constexpr int kDesignRows = 7;

// One row of cells per string. A cell is '.' empty, '#' full, or a triangle filled
// toward the corner that its digit names on a numeric keypad: '7' top left, '9' top
// right, '1' bottom left, '3' bottom right. A diagonal stroke is a run of such
// triangles, "37" moving one cell left per row for '/', "91" one cell right per row
// for '\'. Where two strokes meet, 'v' is '1' and '3' together (a notch from the top),
// '^' is '7' and '9' together (a notch from below), 'V' the point where '7' and '9'
// overlap, 'A' the point where '1' and '3' overlap.
struct GlyphDesign {
    char character;
    std::array<std::string_view, kDesignRows> rows;
};

// Every printable character of the lettering, in glyph order.
std::span<const GlyphDesign> glyph_designs();

// The design of one character; throws std::out_of_range for a character without one.
const GlyphDesign& glyph_design(char character);

}  // namespace retrace::artwork
