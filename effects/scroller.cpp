#include "effects/scroller.h"

#include "effects/framebuffer.h"
#include "model/image_layout.h"

namespace retrace {

namespace {

constexpr uint8_t kFrameCounterReload = 32;  // 16 frames of two columns: one glyph
constexpr uint8_t kPixelsPerFrame = 2;
constexpr uint16_t kBandStart = framebuffer_offset(kScrollBandTopRow, 0);
constexpr uint16_t kBandBytes = kScrollBandRows * kFramebufferRowBytes;
constexpr uint16_t kNewColumn = kFramebufferRowBytes - kPixelsPerFrame;  // 318

// The next byte of the ScrollText; the end mark restarts the text within the same fetch.
uint8_t fetch_glyph_index(Memory& memory, uint16_t image_segment, ScrollerState& state) {
    uint8_t index = memory.peek8(image_segment,
                                 static_cast<uint16_t>(layout::kScrollText + state.text_position));
    ++state.text_position;
    if (index == layout::kEndMark) {
        state.text_position = 0;
        index = memory.peek8(image_segment, layout::kScrollText);
        ++state.text_position;
    }
    return index;
}

}  // namespace

ScrollerState ScrollerState::load(Memory& memory, uint16_t image_segment) {
    return ScrollerState{
        .frame_counter = memory.peek8(image_segment, layout::kScrollerFrameCounter),
        .glyph_offset = memory.peek16(image_segment, layout::kScrollerGlyphOffset),
        .text_position = memory.peek16(image_segment, layout::kScrollerTextPosition),
    };
}

void ScrollerState::store(Memory& memory, uint16_t image_segment) const {
    memory.poke8(image_segment, layout::kScrollerFrameCounter, frame_counter);
    memory.poke16(image_segment, layout::kScrollerGlyphOffset, glyph_offset);
    memory.poke16(image_segment, layout::kScrollerTextPosition, text_position);
}

void scroller_step(Memory& memory, const Segments& segments) {
    ScrollerState state = ScrollerState::load(memory, segments.image);

    // The fetch comes before drawing, so the columns drawn never run past the glyph.
    state.frame_counter = static_cast<uint8_t>(state.frame_counter - kPixelsPerFrame);
    if (state.frame_counter == 0) {
        state.frame_counter = kFrameCounterReload;
        const uint8_t index = fetch_glyph_index(memory, segments.image, state);
        state.glyph_offset = static_cast<uint16_t>(index * kGlyphBytes);
    }

    // The band's whole extent moves two bytes down as one linear block: each row's
    // columns 0 and 1 land in columns 318 and 319 of the row above (row 181 is read
    // for row 180), and the glyph columns drawn next cover exactly those.
    memory.copy(kFramebufferSegment, kBandStart, kFramebufferSegment,
                static_cast<uint16_t>(kBandStart + kPixelsPerFrame), kBandBytes);

    for (uint16_t column = kNewColumn; column < kFramebufferRowBytes; ++column) {
        for (uint16_t row = 0; row < kScrollBandRows; ++row) {
            const uint8_t pixel = memory.peek8(segments.font, state.glyph_offset);
            memory.poke8(kFramebufferSegment,
                         framebuffer_offset(static_cast<uint16_t>(kScrollBandTopRow + row), column),
                         pixel);
            ++state.glyph_offset;
        }
    }
    state.store(memory, segments.image);
}

}  // namespace retrace
