#include "host/record/sheet_text.h"

namespace retrace::host::record {

constexpr int kLetterWidth = 8;

void draw_text(Canvas canvas, int x, int y, std::string_view text, const pc::TextFont& font,
               uint32_t colour) {
    const uint8_t rgb[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                            static_cast<uint8_t>(colour)};
    for (size_t i = 0; i < text.size(); ++i) {
        const auto glyph = static_cast<uint8_t>(text[i]);
        for (int row = 0; row < pc::kGlyphHeight; ++row) {
            const int py = y + row;
            if (py < 0 || py >= canvas.height) continue;
            const uint8_t bits = font.rows[size_t{glyph} * pc::kGlyphHeight + row];
            for (int column = 0; column < kLetterWidth; ++column) {
                const int px = x + static_cast<int>(i) * kLetterWidth + column;
                if (px < 0 || px >= canvas.width || !(bits & (0x80 >> column))) continue;
                uint8_t* out = &canvas.rgb[(static_cast<size_t>(py) * canvas.width + px) * 3];
                out[0] = rgb[0];
                out[1] = rgb[1];
                out[2] = rgb[2];
            }
        }
    }
}

}  // namespace retrace::host::record
