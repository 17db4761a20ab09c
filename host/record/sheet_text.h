// Words on a picture, drawn with the text screen's font: the storyboard's labels.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pc/vga/text_font.h"

namespace retrace::host::record {

struct Canvas {
    std::span<uint8_t> rgb;  // width x height x 3
    int width = 0, height = 0;
};

// Draws `text` (ASCII; anything else as its code page 437 glyph) from x, y, each letter
// 8 x 16, in `colour` (0xRRGGBB), cut off at the canvas's edge.
void draw_text(Canvas canvas, int x, int y, std::string_view text, const pc::TextFont& font,
               uint32_t colour);

}  // namespace retrace::host::record
