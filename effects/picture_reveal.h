// Picture reveal: every second frame the next picture row upward goes into its own
// screen row and is stretched over every screen row above it, so the picture unrolls
// from the bottom edge. The last row placed hands over to Space polling and the scroller.
#pragma once

#include <cstdint>

#include "model/flags.h"
#include "model/segments.h"
#include "platform/memory.h"

namespace retrace {

// Stored in the image at kRevealState: Divider 2, SourceOffset F780h (picture row 198),
// RowsRemaining 199.
struct RevealState {
    uint8_t divider;         // frame divider, reloaded with 2 when the step acts
    uint16_t source_offset;  // offset in the Picture of the row the next step copies
    uint8_t rows_remaining;  // screen rows 0 to rows_remaining - 1 the next step fills

    static RevealState load(Memory& memory, uint16_t image_segment);
    void store(Memory& memory, uint16_t image_segment) const;
};

// The step of PICTURE_REVEAL: loads its state, acts, stores it.
void picture_reveal_step(Memory& memory, const Segments& segments);

}  // namespace retrace
