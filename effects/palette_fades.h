// Palette fades: two one-shot effects on CurrentPalette alone. The fade-in moves every
// component one level toward TargetPalette on each call; the fade-out takes every
// component one level down every third call. Each changes the palette in its 1st to
// 63rd actions and ends with its 64th, which leaves the palette alone.
#pragma once

#include <cstdint>

#include "model/flags.h"
#include "model/segments.h"
#include "platform/memory.h"

namespace retrace {

// A fade's state record, at kFadeInState (stored Divider 1, StepCount 0) or at
// kFadeOutState (stored Divider 2, StepCount 0).
struct FadeState {
    uint8_t divider;     // frame divider; the fade-in reloads it with 1, the fade-out with 3
    uint8_t step_count;  // actions so far; the action that brings it to 64 ends the fade

    static FadeState load(Memory& memory, uint16_t image_segment, uint16_t record);
    void store(Memory& memory, uint16_t image_segment, uint16_t record) const;
};

// The step of FADE_IN: CurrentPalette toward TargetPalette; the end clears FADE_IN.
void fade_in_step(Memory& memory, const Segments& segments);
// The step of FADE_OUT: CurrentPalette toward black; the end clears every EffectFlags bit.
void fade_out_step(Memory& memory, const Segments& segments);

}  // namespace retrace
