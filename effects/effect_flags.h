// EffectFlags is the only channel between the effects. Every writer changes it the same
// way, AND with one mask and then OR with another, so each effect names its two masks.
//
// The folder: this header; framebuffer.h, mode 13h's pixels as the effects draw them; one
// header and source per effect, each its state record in the image and its step:
// star_streaks, picture_reveal, palette_cycle, palette_fades (the fade-in and fade-out),
// scroller.
#pragma once

#include <cstdint>

#include "model/image_layout.h"
#include "platform/memory.h"

namespace retrace {

inline void change_effect_flags(Memory& memory, uint16_t image_segment, uint8_t and_mask,
                                uint8_t or_mask) {
    const uint8_t flags = memory.peek8(image_segment, layout::kEffectFlags);
    memory.poke8(image_segment, layout::kEffectFlags,
                 static_cast<uint8_t>((flags & and_mask) | or_mask));
}

}  // namespace retrace
