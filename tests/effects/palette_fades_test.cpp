#include "effects/palette_fades.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "effects_fixture.h"

namespace retrace::testing {
namespace {

constexpr uint16_t kPaletteSize = layout::kPaletteSize;
using Palette = std::array<uint8_t, kPaletteSize>;

class PaletteFadesTest : public EffectsTest {
protected:
    Palette palette(uint16_t at) {
        Palette bytes{};
        const auto stored = image_bytes(at, kPaletteSize);
        std::copy(stored.begin(), stored.end(), bytes.begin());
        return bytes;
    }
    void set_palette(uint16_t at, const Palette& bytes) {
        for (uint16_t i = 0; i < kPaletteSize; ++i) {
            set_image8(static_cast<uint16_t>(at + i), bytes[i]);
        }
    }
    Palette current() { return palette(layout::kCurrentPalette); }
    Palette target() { return palette(layout::kTargetPalette); }
    FadeState fade_in_state() {
        return FadeState::load(memory, segments.image, layout::kFadeInState);
    }
    FadeState fade_out_state() {
        return FadeState::load(memory, segments.image, layout::kFadeOutState);
    }
    uint8_t flags() { return image8(layout::kEffectFlags); }
};

// A level `actions` one-level moves from `from` toward `to`, stopping there.
uint8_t moved_toward(int from, int to, int actions) {
    if (std::abs(to - from) <= actions) return static_cast<uint8_t>(to);
    return static_cast<uint8_t>(from < to ? from + actions : from - actions);
}

// From the stored state the fade-in acts on every call: calls 1 to 63 change the
// palette, call 64 only clears FADE_IN. TargetPalette is never written.
TEST_F(PaletteFadesTest, FadeInChangesThePaletteInCalls1To63AndEndsIn64) {
    Palette goal{};
    for (uint16_t i = 0; i < kPaletteSize; ++i) goal[i] = static_cast<uint8_t>((i * 5) % 64);
    set_palette(layout::kTargetPalette, goal);
    const Palette start = current();  // the stored flat (30, 0, 0)

    for (int call = 1; call <= 64; ++call) {
        const Palette before = current();
        fade_in_step(memory, segments);
        const Palette after = current();
        for (uint16_t i = 0; i < kPaletteSize; ++i) {
            ASSERT_EQ(after[i], moved_toward(start[i], goal[i], std::min(call, 63)))
                << "call " << call << ", byte " << i;
        }
        EXPECT_EQ(after != before, call <= 63) << "call " << call;
        EXPECT_EQ(flags(), call < 64 ? layout::kStoredEffectFlags : 0x9A) << "call " << call;
        ASSERT_EQ(target(), goal);
    }
    EXPECT_EQ(current(), goal);
    EXPECT_EQ(fade_in_state().divider, 1);
    EXPECT_EQ(fade_in_state().step_count, 64);
}

// Every current level against every target level, 0 to 63: each moves one level per
// action, never past its target, and has arrived after the 63rd action.
TEST_F(PaletteFadesTest, FadeInRuleOverEveryPairOfLevels) {
    constexpr int kPairs = 64 * 64;
    for (int first = 0; first < kPairs; first += kPaletteSize) {
        Palette from{};
        Palette to{};
        for (uint16_t i = 0; i < kPaletteSize; ++i) {
            const int pair = (first + i) % kPairs;
            from[i] = static_cast<uint8_t>(pair / 64);
            to[i] = static_cast<uint8_t>(pair % 64);
        }
        set_palette(layout::kCurrentPalette, from);
        set_palette(layout::kTargetPalette, to);
        FadeState{.divider = 1, .step_count = 0}.store(memory, segments.image,
                                                       layout::kFadeInState);
        for (int action = 1; action <= 63; ++action) {
            fade_in_step(memory, segments);
            const Palette now = current();
            for (uint16_t i = 0; i < kPaletteSize; ++i) {
                ASSERT_EQ(now[i], moved_toward(from[i], to[i], action))
                    << "from " << int{from[i]} << " to " << int{to[i]} << ", action " << action;
            }
        }
        ASSERT_EQ(current(), to);
    }
}

// The fade-out, from its stored state, acts on calls 2, 5, ..., 188 (3k - 1), taking
// every level one down and 0 nowhere; call 191 is its 64th action and clears every
// EffectFlags bit without touching the palette.
TEST_F(PaletteFadesTest, FadeOutActsEveryThirdCallFromTheSecondAndEndsIn191) {
    Palette start{};
    for (uint16_t i = 0; i < kPaletteSize; ++i) start[i] = static_cast<uint8_t>(i % 64);
    set_palette(layout::kCurrentPalette, start);
    const Palette goal = target();
    set_image8(layout::kEffectFlags, 0xDA);  // FADE_OUT among the stored bits

    int actions = 0;
    for (int call = 1; call <= 191; ++call) {
        fade_out_step(memory, segments);
        if (call % 3 == 2 && call <= 188) ++actions;
        const Palette now = current();
        for (uint16_t i = 0; i < kPaletteSize; ++i) {
            ASSERT_EQ(now[i], moved_toward(start[i], 0, actions)) << "call " << call;
        }
        ASSERT_EQ(flags(), call < 191 ? 0xDA : 0x00) << "call " << call;
        ASSERT_EQ(target(), goal);
    }
    EXPECT_EQ(actions, 63);
    EXPECT_EQ(fade_out_state().divider, 3);
    EXPECT_EQ(fade_out_state().step_count, 64);
}

// The ending action over every EffectFlags value: the fade-in clears FADE_IN alone, the
// fade-out clears everything, and neither changes the palette in that call.
TEST_F(PaletteFadesTest, EndingActionsChangeEffectFlagsByTheirMasksOnly) {
    Palette levels{};
    for (uint16_t i = 0; i < kPaletteSize; ++i) levels[i] = static_cast<uint8_t>(1 + i % 63);
    set_palette(layout::kTargetPalette, Palette{});
    for (int value = 0; value < 256; ++value) {
        set_palette(layout::kCurrentPalette, levels);
        FadeState{.divider = 1, .step_count = 63}.store(memory, segments.image,
                                                        layout::kFadeInState);
        set_image8(layout::kEffectFlags, static_cast<uint8_t>(value));
        fade_in_step(memory, segments);
        ASSERT_EQ(flags(), value & 0xDF);
        ASSERT_EQ(current(), levels);

        FadeState{.divider = 1, .step_count = 63}.store(memory, segments.image,
                                                        layout::kFadeOutState);
        set_image8(layout::kEffectFlags, static_cast<uint8_t>(value));
        fade_out_step(memory, segments);
        ASSERT_EQ(flags(), 0);
        ASSERT_EQ(current(), levels);
    }
}

}  // namespace
}  // namespace retrace::testing
