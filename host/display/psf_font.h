// The text display's character shapes, read from a Linux console font (PSF version 1
// or 2, plain or gzip-compressed). The display needs the 256 shapes of code page
// 437 at 8 x 16: a font with a Unicode table supplies them through the table, a
// font without one is taken to hold them in code order.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pc/vga/text_font.h"
#include "refusal/refusal.h"

namespace retrace::host {

// The font, or the refusal: a one-line message naming the file and what is wrong.
Result<pc::TextFont> load_psf_font(const std::string& path);

// The same for a font's bytes, uncompressed; name stands for the file in messages.
Result<pc::TextFont> parse_psf_font(std::span<const uint8_t> bytes, const std::string& name);

}  // namespace retrace::host
