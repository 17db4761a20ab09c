#include "effects/palette_fades.h"

#include "effects/effect_flags.h"
#include "model/image_layout.h"

namespace retrace {

namespace {

constexpr uint8_t kFadeInDividerReload = 1;
constexpr uint8_t kFadeOutDividerReload = 3;
// Levels run from 0 to 63, so 63 one-level actions reach any target; the 64th ends.
constexpr uint8_t kFinalStep = 64;

// Counts the divider down and, when it runs out, reloads it and counts one action.
// True when the step acts in this call.
bool divider_lets_act(FadeState& state, uint8_t reload) {
    --state.divider;
    if (state.divider != 0) return false;
    state.divider = reload;
    ++state.step_count;
    return true;
}

}  // namespace

FadeState FadeState::load(Memory& memory, uint16_t image_segment, uint16_t record) {
    return FadeState{
        .divider =
            memory.peek8(image_segment, static_cast<uint16_t>(record + layout::kFadeDivider)),
        .step_count =
            memory.peek8(image_segment, static_cast<uint16_t>(record + layout::kFadeStepCount)),
    };
}

void FadeState::store(Memory& memory, uint16_t image_segment, uint16_t record) const {
    memory.poke8(image_segment, static_cast<uint16_t>(record + layout::kFadeDivider), divider);
    memory.poke8(image_segment, static_cast<uint16_t>(record + layout::kFadeStepCount), step_count);
}

void fade_in_step(Memory& memory, const Segments& segments) {
    FadeState state = FadeState::load(memory, segments.image, layout::kFadeInState);
    const bool acts = divider_lets_act(state, kFadeInDividerReload);
    state.store(memory, segments.image, layout::kFadeInState);
    if (!acts) return;

    if (state.step_count == kFinalStep) {
        change_effect_flags(memory, segments.image, static_cast<uint8_t>(~FADE_IN), 0x00);
        return;
    }
    for (uint16_t i = 0; i < layout::kPaletteSize; ++i) {
        const auto current_offset = static_cast<uint16_t>(layout::kCurrentPalette + i);
        const uint8_t current = memory.peek8(segments.image, current_offset);
        const uint8_t target =
            memory.peek8(segments.image, static_cast<uint16_t>(layout::kTargetPalette + i));
        if (current > target) {
            memory.poke8(segments.image, current_offset, static_cast<uint8_t>(current - 1));
        } else if (current < target) {
            memory.poke8(segments.image, current_offset, static_cast<uint8_t>(current + 1));
        }
    }
}

void fade_out_step(Memory& memory, const Segments& segments) {
    FadeState state = FadeState::load(memory, segments.image, layout::kFadeOutState);
    const bool acts = divider_lets_act(state, kFadeOutDividerReload);
    state.store(memory, segments.image, layout::kFadeOutState);
    if (!acts) return;

    // Every bit cleared: the frame loop ends at the top of its next pass.
    if (state.step_count == kFinalStep) {
        change_effect_flags(memory, segments.image, 0x00, 0x00);
        return;
    }
    for (uint16_t i = 0; i < layout::kPaletteSize; ++i) {
        const auto offset = static_cast<uint16_t>(layout::kCurrentPalette + i);
        const uint8_t level = memory.peek8(segments.image, offset);
        if (level != 0) memory.poke8(segments.image, offset, static_cast<uint8_t>(level - 1));
    }
}

}  // namespace retrace
