// The intro image built into the program: the stored configuration and assets.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace retrace::image {

std::span<const uint8_t> embedded_image();

// The charset of the data/ folder that the embedded image was packed from
// (font-charset.txt): the image holds glyph indices only, and this turns them back into
// characters.
std::u32string embedded_font_charset();

}  // namespace retrace::image
