#include "image/font_asset.h"

#include "model/image_layout.h"

namespace retrace::image {

namespace {

constexpr uint32_t kGlyphWidth = 32;
constexpr uint32_t kGlyphHeight = 29;
constexpr uint32_t kGlyphsPerRow = 10;
constexpr uint32_t kGlyphCount = 40;
constexpr uint32_t kSheetWidth = kFontSheetWidth;
static_assert(kSheetWidth == kGlyphWidth * kGlyphsPerRow &&
              kFontSheetHeight == kGlyphHeight * (kGlyphCount / kGlyphsPerRow));
constexpr uint32_t kGlyphBytes = kGlyphWidth * kGlyphHeight;  // 928
constexpr uint32_t kBlankGlyph = 39;

constexpr bool is_font_index(uint8_t index) {
    return index == 0 || index == 2 || index == 3 || index == 254;
}

}  // namespace

Result<std::vector<uint8_t>> font_asset_of(const IndexedPng& sheet, const std::string& name) {
    std::vector<uint8_t> font(layout::kScrollFontSize);
    for (uint32_t glyph = 0; glyph < kGlyphCount; ++glyph) {
        const uint32_t left = glyph % kGlyphsPerRow * kGlyphWidth;
        const uint32_t top = glyph / kGlyphsPerRow * kGlyphHeight;
        for (uint32_t column = 0; column < kGlyphWidth; ++column) {
            for (uint32_t row = 0; row < kGlyphHeight; ++row) {
                const uint32_t x = left + column;
                const uint32_t y = top + row;
                const uint8_t index = sheet.pixels[y * kSheetWidth + x];
                const auto where = [&] {
                    return name + ": pixel " + std::to_string(x) + "," + std::to_string(y) +
                           " (glyph " + std::to_string(glyph) + ", pixel " +
                           std::to_string(column) + "," + std::to_string(row) + ") is index " +
                           std::to_string(index);
                };
                if (!is_font_index(index))
                    return Refusal{where() + "; the font uses only indices 0, 2, 3 and 254"};
                if (glyph == kBlankGlyph && index != 0)
                    return Refusal{where() + "; glyph 39, the blank, is all index 0"};
                font[glyph * kGlyphBytes + column * kGlyphHeight + row] = index;
            }
        }
    }
    return font;
}

}  // namespace retrace::image
