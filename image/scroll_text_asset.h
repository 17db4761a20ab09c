// The scroller's text assets: font-charset.txt names the character each glyph writes,
// scroll-text.txt is the text, packed as glyph indices.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/input_file.h"

namespace retrace::image {

// Far above the most a valid file holds (40 or 220 characters of up to 4 bytes and a line
// end), so that a file a little too long is told by its characters, not its size.
inline constexpr InputLimit kFontCharsetFile{4 << 10, "a charset file"};
inline constexpr InputLimit kScrollTextFile{16 << 10, "a scroller text file"};

// The 220 glyph indices of the text, each character looked up in charset.
Result<std::vector<uint8_t>> read_scroll_text(const std::string& path, std::u32string_view charset);

// The same rules for the file's bytes; name stands for the file in messages.
Result<std::vector<uint8_t>> parse_scroll_text(std::string_view bytes, const std::string& name,
                                               std::u32string_view charset);

}  // namespace retrace::image
