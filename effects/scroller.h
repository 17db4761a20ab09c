// Big-font scroller: a line of 32 x 29 glyphs moves right to left through screen rows
// 152 to 180, two pixels per frame, and starts the text over without a gap at its end.
#pragma once

#include <cstdint>

#include "model/flags.h"
#include "model/segments.h"
#include "platform/memory.h"

namespace retrace {

// Stored in the image at kScrollerState: FrameCounter 2, GlyphOffset 0, TextPosition 220
// (the end mark, so the first fetch starts the text from its beginning).
struct ScrollerState {
    uint8_t frame_counter;   // down by 2 per frame; at 0 the next glyph is fetched
    uint16_t glyph_offset;   // offset in the ScrollFont of the next glyph column to draw
    uint16_t text_position;  // position in the ScrollText of the next byte to fetch

    static ScrollerState load(Memory& memory, uint16_t image_segment);
    void store(Memory& memory, uint16_t image_segment) const;
};

// The band: screen rows 152 to 180, the glyph height.
inline constexpr uint16_t kScrollBandTopRow = 152;
inline constexpr uint16_t kScrollBandRows = 29;

// The ScrollFont: 40 glyphs of 32 columns, each column 29 bytes from the top row down.
inline constexpr uint16_t kGlyphColumns = 32;
inline constexpr uint16_t kGlyphBytes = kGlyphColumns * kScrollBandRows;  // 928

// The step of SCROLLER: loads its state, acts, stores it.
void scroller_step(Memory& memory, const Segments& segments);

}  // namespace retrace
