// Palette cycling: every frame each range of the CycleTable rotates by one entry in
// CurrentPalette and, while the fade-in runs, in TargetPalette too, so a moving colour
// keeps fading toward the colour that moves with it. The framebuffer is never touched.
#pragma once

#include <cstdint>

#include "model/flags.h"
#include "model/image_layout.h"
#include "model/segments.h"
#include "platform/memory.h"

namespace retrace {

// One CycleEntry of the CycleTable at kCycleTable.
struct CycleEntry {
    uint16_t count_word;    // bits 0 to 14: ByteCount; bit 15: CYCLE_DOWN
    uint16_t entry_offset;  // palette offset of the entry that wraps to the range's other end

    static CycleEntry load(Memory& memory, uint16_t image_segment, uint16_t offset);
    uint16_t byte_count() const { return static_cast<uint16_t>(count_word & ~layout::CYCLE_DOWN); }
    bool cycles_down() const { return (count_word & layout::CYCLE_DOWN) != 0; }
};

// The step of PALETTE_CYCLE. It reads the live EffectFlags byte for FADE_IN.
void palette_cycle_step(Memory& memory, const Segments& segments);

}  // namespace retrace
