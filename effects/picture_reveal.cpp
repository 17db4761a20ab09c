#include "effects/picture_reveal.h"

#include "effects/effect_flags.h"
#include "effects/framebuffer.h"
#include "model/image_layout.h"

namespace retrace {

namespace {

constexpr uint8_t kDividerReload = 2;

}  // namespace

RevealState RevealState::load(Memory& memory, uint16_t image_segment) {
    return RevealState{
        .divider = memory.peek8(image_segment, layout::kRevealDivider),
        .source_offset = memory.peek16(image_segment, layout::kRevealSourceOffset),
        .rows_remaining = memory.peek8(image_segment, layout::kRevealRowsRemaining),
    };
}

void RevealState::store(Memory& memory, uint16_t image_segment) const {
    memory.poke8(image_segment, layout::kRevealDivider, divider);
    memory.poke16(image_segment, layout::kRevealSourceOffset, source_offset);
    memory.poke8(image_segment, layout::kRevealRowsRemaining, rows_remaining);
}

void picture_reveal_step(Memory& memory, const Segments& segments) {
    RevealState state = RevealState::load(memory, segments.image);
    --state.divider;
    if (state.divider != 0) {
        state.store(memory, segments.image);
        return;
    }
    state.divider = kDividerReload;

    // One picture row, top screen row first, over every row still to be revealed: the
    // copied row lands in its own place at the bottom and smears over the rows above.
    for (uint16_t row = 0; row < state.rows_remaining; ++row) {
        memory.copy(kFramebufferSegment, framebuffer_offset(row, 0), segments.picture,
                    state.source_offset, kFramebufferRowBytes);
    }
    state.source_offset = static_cast<uint16_t>(state.source_offset - kFramebufferRowBytes);
    --state.rows_remaining;

    // Picture row 0 placed: Space polling and the scroller take over from the next frame.
    if (state.rows_remaining == 0) {
        change_effect_flags(memory, segments.image, static_cast<uint8_t>(~PICTURE_REVEAL),
                            SPACE_POLL | SCROLLER);
    }
    state.store(memory, segments.image);
}

}  // namespace retrace
