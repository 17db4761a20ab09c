// Star streaks: up to 32 one-pixel stars enter at the left edge in rows read from the
// image's first bytes and move right at speeds 6 to 1 until they leave at the right
// edge. A star draws only on colour 0 and erases only its own colour, so it passes
// behind everything else on the screen.
#pragma once

#include <cstdint>

#include "model/flags.h"
#include "model/segments.h"
#include "platform/memory.h"

namespace retrace {

// One of the 32 slots at kStarSlots, all stored 0 (free).
struct StarSlot {
    uint16_t position;  // framebuffer offset, row x 320 + column; 0 means the slot is free
    uint8_t speed;      // pixels per frame, 1 to 6; the star's colour is 80 + speed

    static StarSlot load(Memory& memory, uint16_t image_segment, uint16_t index);
    void store(Memory& memory, uint16_t image_segment, uint16_t index) const;
};

// Stored in the image at kStarSpawnState: RowSource 0, SpawnAllowed 1, SpawnCountdown 1,
// NextSpeed 6.
struct StarSpawnState {
    uint16_t row_source;      // image offset of the byte giving the next star's row
    uint8_t spawn_allowed;    // bit 0: the frame's one spawn attempt is still to come
    uint8_t spawn_countdown;  // an attempt goes on only when this counts down to 0
    uint8_t next_speed;       // 6, 5, 4, 3, 2, 1, then 6 again

    static StarSpawnState load(Memory& memory, uint16_t image_segment);
    void store(Memory& memory, uint16_t image_segment) const;
};

// The step of STAR_STREAKS: moves every star, slot 0 first, and makes at most one spawn
// attempt, at the first slot found free.
void star_streaks_step(Memory& memory, const Segments& segments);

}  // namespace retrace
