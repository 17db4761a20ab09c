#include "effects/picture_reveal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "effects_fixture.h"

namespace retrace::testing {
namespace {

constexpr uint16_t kRowBytes = kFramebufferRowBytes;

// No pixel is 0, so any write the reveal makes shows on the black screen, and every row
// differs from every other (7 is invertible modulo the prime 251).
constexpr uint8_t picture_pixel(uint16_t row, uint16_t column) {
    return static_cast<uint8_t>(1 + (row * 7 + column * 3) % 251);
}

class PictureRevealTest : public EffectsTest {
protected:
    PictureRevealTest() {
        for (uint16_t row = 0; row < kFramebufferRows; ++row) {
            for (uint16_t column = 0; column < kRowBytes; ++column) {
                memory.poke8(segments.picture, framebuffer_offset(row, column),
                             picture_pixel(row, column));
            }
        }
    }

    RevealState state() { return RevealState::load(memory, segments.image); }
    void set_state(RevealState state) { state.store(memory, segments.image); }
    void step() { picture_reveal_step(memory, segments); }

    // The 64 KiB window after `steps` reveal steps from the stored state: picture row
    // 199 - steps over the screen rows above it, the rows below in their own places,
    // row 199 and the bytes past the screen still 0.
    static std::vector<uint8_t> expected_window(int steps) {
        std::vector<uint8_t> window(0x10000, 0);
        if (steps == 0) return window;
        const int edge = 199 - steps;
        for (int row = 0; row < 199; ++row) {
            const int source = row < edge ? edge : row;
            for (uint16_t column = 0; column < kRowBytes; ++column) {
                window[row * kRowBytes + column] =
                    picture_pixel(static_cast<uint16_t>(source), column);
            }
        }
        return window;
    }

    bool window_is(const std::vector<uint8_t>& expected) {
        const auto window = framebuffer_window();
        return std::equal(window.begin(), window.end(), expected.begin());
    }
};

// Frames 2, 4, ..., 398 make the 199 steps; odd frames draw nothing; row 199 is never
// written; the frame of the last step hands over, and only that one changes EffectFlags.
TEST_F(PictureRevealTest, StoredRunUnrollsThePictureFromRow198Up) {
    for (int frame = 1; frame <= 398; ++frame) {
        step();
        const int steps = frame / 2;
        ASSERT_TRUE(window_is(expected_window(steps))) << "frame " << frame;
        const uint8_t flags = image8(layout::kEffectFlags);
        if (frame < 398) {
            ASSERT_EQ(flags, layout::kStoredEffectFlags) << "frame " << frame;
        } else {
            EXPECT_EQ(flags, 0xBC);  // BAh AND FDh OR 14h
        }
    }
    const RevealState end = state();
    EXPECT_EQ(end.divider, 2);
    EXPECT_EQ(end.source_offset, static_cast<uint16_t>(0 - kRowBytes));
    EXPECT_EQ(end.rows_remaining, 0);
}

// The divider is counted down before the test, as an 8-bit byte: a stored 0 first acts
// on the 256th call. After an action it always reloads with 2.
TEST_F(PictureRevealTest, DividerChoosesTheCallsThatAct) {
    struct Case {
        uint8_t divider;
        std::array<int, 3> acting_calls;
    };
    for (const Case& c :
         {Case{2, {2, 4, 6}}, Case{1, {1, 3, 5}}, Case{3, {3, 5, 7}}, Case{0, {256, 258, 260}}}) {
        set_state({.divider = c.divider, .source_offset = 0xF780, .rows_remaining = 199});
        std::vector<int> acted;
        for (int call = 1; call <= c.acting_calls.back(); ++call) {
            const uint8_t before = state().rows_remaining;
            step();
            if (state().rows_remaining != before) acted.push_back(call);
        }
        EXPECT_EQ(acted, std::vector<int>(c.acting_calls.begin(), c.acting_calls.end()))
            << "stored divider " << int{c.divider};
    }
}

// A step copies the row at SourceOffset into rows 0 to RowsRemaining - 1, whatever row
// RowsRemaining would suggest, and leaves the rows below alone.
TEST_F(PictureRevealTest, StepCopiesTheSourceRowIntoTheRowsRemaining) {
    set_state({.divider = 1, .source_offset = 5 * kRowBytes, .rows_remaining = 3});
    step();
    for (uint16_t row = 0; row < 4; ++row) {
        for (uint16_t column = 0; column < kRowBytes; ++column) {
            ASSERT_EQ(pixel(row, column), row < 3 ? picture_pixel(5, column) : 0)
                << "row " << row << ", column " << column;
        }
    }
    const RevealState after = state();
    EXPECT_EQ(after.source_offset, 4 * kRowBytes);
    EXPECT_EQ(after.rows_remaining, 2);
}

// Over every EffectFlags value: the step that takes RowsRemaining to 0 applies AND FDh,
// OR 14h; the step before it and the call between leave the byte alone.
TEST_F(PictureRevealTest, LastStepChangesEffectFlagsByItsTwoMasksOnly) {
    for (int flags = 0; flags < 256; ++flags) {
        set_image8(layout::kEffectFlags, static_cast<uint8_t>(flags));
        set_state({.divider = 1, .source_offset = kRowBytes, .rows_remaining = 2});
        step();
        step();
        ASSERT_EQ(image8(layout::kEffectFlags), flags);
        step();
        ASSERT_EQ(image8(layout::kEffectFlags), (flags & 0xFD) | 0x14) << "flags " << flags;
        ASSERT_EQ(state().rows_remaining, 0);
    }
}

}  // namespace
}  // namespace retrace::testing
