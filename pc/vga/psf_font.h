// The text mode's character shapes, read from a Linux console font (PSF version 1
// or 2, plain or gzip-compressed). The display needs the 256 shapes of code page
// 437 at 8 x 16: a font with a Unicode table supplies them through the table, a
// font without one is taken to hold them in code order.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace pc {

inline constexpr int kGlyphHeight = 16;

struct TextFont {
    // Glyph c, scan line y: rows[c * 16 + y]; bit 7 is the leftmost pixel.
    std::array<uint8_t, 256 * kGlyphHeight> rows;
};

struct FontError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws FontError with a one-line message naming the file and what is wrong.
TextFont load_psf_font(const std::string& path);

}  // namespace pc
