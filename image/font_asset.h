// font.png: the ScrollFont as a sheet of 10 x 4 glyphs of 32 x 29 pixels, glyph g at
// x = (g % 10) * 32, y = (g / 10) * 29. The image stores each glyph column by column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/indexed_png.h"

namespace retrace::image {

inline constexpr uint32_t kFontSheetWidth = 320;
inline constexpr uint32_t kFontSheetHeight = 116;

// The 37,120 bytes of the ScrollFont: glyph g's column j is bytes g*928 + j*29 to + 28.
Result<std::vector<uint8_t>> read_font_asset(const std::string& path);

// The same from the file's bytes; name stands for the file in messages.
Result<std::vector<uint8_t>> parse_font_asset(std::string_view bytes, const std::string& name);

// The same from the sheet's pixels, kFontSheetWidth x kFontSheetHeight, by the font's own
// rules: only indices 0, 2, 3 and 254, the blank glyph all 0.
Result<std::vector<uint8_t>> font_asset_of(const IndexedPng& sheet, const std::string& name);

}  // namespace retrace::image
