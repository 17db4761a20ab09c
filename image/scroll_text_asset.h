// The scroller's text assets: font-charset.txt names the character each glyph writes,
// scroll-text.txt is the text, packed as glyph indices.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace image {

// The 220 glyph indices of the text, each character looked up in charset.
std::vector<uint8_t> read_scroll_text(const std::string& path, std::u32string_view charset);

}  // namespace image
