#include "effects/star_streaks.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "effects_fixture.h"

namespace retrace::testing {
namespace {

constexpr uint8_t colour_of(uint8_t speed) { return static_cast<uint8_t>(0x50 + speed); }

// The row-source byte that spawn attempt k (from 1) reads with the stored RowSource 0.
constexpr uint16_t attempt_offset(int attempt) {
    return static_cast<uint16_t>((121 * attempt) % 256);
}

// The fixture's row source is all 0, so attempts place no star unless a test says so.
class StarStreaksTest : public EffectsTest {
protected:
    void step() { star_streaks_step(memory, segments); }
    StarSlot slot(uint16_t index) { return StarSlot::load(memory, segments.image, index); }
    void set_slot(uint16_t index, StarSlot star) { star.store(memory, segments.image, index); }
    StarSpawnState spawn() { return StarSpawnState::load(memory, segments.image); }
    void set_spawn(StarSpawnState state) { state.store(memory, segments.image); }
    void set_attempt_row(int attempt, uint8_t row) { set_image8(attempt_offset(attempt), row); }

    // Slots 0 to 31 each hold a star in row 1 + index, column 10, speed 1.
    void fill_every_slot() {
        for (uint16_t index = 0; index < layout::kStarSlotCount; ++index) {
            set_slot(index, {.position = framebuffer_offset(1 + index, 10), .speed = 1});
        }
    }
    int nonzero_pixels() {
        int count = 0;
        for (const uint8_t value : framebuffer_window()) count += value != 0;
        return count;
    }
};

// The stored image's first row bytes: two 196s give nothing, then a star per byte from 1
// to 167 at the first free slot, speeds 6 down to 1 and round again; the 196 and the 0
// of attempts 7 and 9 give nothing and do not use up a speed. One attempt per frame.
TEST_F(StarStreaksTest, SpawnSequenceFromTheRowSource) {
    const uint8_t rows[] = {196, 196, 112, 72, 83, 10, 196, 50, 0, 32, 128, 66};
    for (int attempt = 1; attempt <= 12; ++attempt) set_attempt_row(attempt, rows[attempt - 1]);

    for (int frame = 1; frame <= 12; ++frame) {
        step();
        ASSERT_EQ(spawn().row_source, (121 * frame) % 256) << "frame " << frame;
        ASSERT_EQ(spawn().spawn_allowed, 1);
        ASSERT_EQ(spawn().spawn_countdown, 1);
    }

    struct Star {
        uint16_t row;
        uint8_t speed;
        int placed_in_frame;
    };
    const Star stars[] = {{112, 6, 3}, {72, 5, 4},  {83, 4, 5},   {10, 3, 6},
                          {50, 2, 8},  {32, 1, 10}, {128, 6, 11}, {66, 5, 12}};
    for (uint16_t index = 0; index < 8; ++index) {
        const Star& s = stars[index];
        const auto column = static_cast<uint16_t>(s.speed * (12 - s.placed_in_frame + 1));
        EXPECT_EQ(slot(index).position, framebuffer_offset(s.row, column)) << "slot " << index;
        EXPECT_EQ(slot(index).speed, s.speed) << "slot " << index;
        EXPECT_EQ(pixel(s.row, column), colour_of(s.speed)) << "slot " << index;
    }
    for (uint16_t index = 8; index < layout::kStarSlotCount; ++index) {
        EXPECT_EQ(slot(index).position, 0) << "slot " << index;
    }
    EXPECT_EQ(nonzero_pixels(), 8);  // each star erased its previous pixel
    EXPECT_EQ(spawn().next_speed, 4);
    EXPECT_EQ(image8(layout::kEffectFlags), layout::kStoredEffectFlags);
}

// Every byte value as the row of the first attempt: 1 to 167 place a star of speed 6 in
// that row, drawn at column 6; 0 and 168 to 255 place none and keep NextSpeed.
TEST_F(StarStreaksTest, RowByteGivesAStarOnlyFrom1To167) {
    for (int value = 0; value < 256; ++value) {
        memory.fill(kFramebufferSegment, 0, 0, 64000);
        set_slot(0, {.position = 0, .speed = 0});
        set_spawn({.row_source = 0, .spawn_allowed = 1, .spawn_countdown = 1, .next_speed = 6});
        set_attempt_row(1, static_cast<uint8_t>(value));
        step();
        const bool placed = value >= 1 && value <= 167;
        ASSERT_EQ(slot(0).position, placed ? framebuffer_offset(value, 6) : 0) << "byte " << value;
        ASSERT_EQ(spawn().next_speed, placed ? 5 : 6) << "byte " << value;
        ASSERT_EQ(nonzero_pixels(), placed ? 1 : 0) << "byte " << value;
        if (placed) {
            ASSERT_EQ(pixel(static_cast<uint16_t>(value), 6), colour_of(6));
        }
    }
}

// A new star is tested for the erase at column 0 in the frame it is placed.
TEST_F(StarStreaksTest, NewStarErasesItsColourAtColumnZero) {
    set_attempt_row(1, 40);
    set_attempt_row(2, 41);
    set_pixel(40, 0, colour_of(6));
    set_pixel(41, 0, colour_of(6));  // the second star has speed 5: not its colour
    step();
    step();
    EXPECT_EQ(pixel(40, 0), 0);
    EXPECT_EQ(pixel(41, 0), colour_of(6));
    EXPECT_EQ(pixel(41, 5), colour_of(5));
}

// One move of a star in row 10: the pixel it leaves is set to 0 only if it holds the
// star's colour, whoever drew it; the pixel it reaches is drawn only if it is 0. The
// star advances either way.
TEST_F(StarStreaksTest, DrawsOnlyOnColourZeroAndErasesOnlyItsOwnColour) {
    struct Case {
        const char* what;
        uint8_t speed;
        uint8_t left_before, reached_before;
        uint8_t left_after, reached_after;
    };
    const Case cases[] = {
        {"own colour erased, 0 drawn on", 5, colour_of(5), 0, 0, colour_of(5)},
        {"another star's colour kept", 5, colour_of(4), 0, colour_of(4), colour_of(5)},
        {"picture pixel kept, star hidden", 5, 0, 3, 0, 3},
        {"own colour ahead stays", 5, 0, colour_of(5), 0, colour_of(5)},
        {"faster star's colour ahead kept", 2, colour_of(2), colour_of(6), 0, colour_of(6)},
    };
    for (const Case& c : cases) {
        const uint16_t from = framebuffer_offset(10, 100);
        const auto to = static_cast<uint16_t>(from + c.speed);
        set_slot(0, {.position = from, .speed = c.speed});
        memory.poke8(kFramebufferSegment, from, c.left_before);
        memory.poke8(kFramebufferSegment, to, c.reached_before);
        step();
        EXPECT_EQ(memory.peek8(kFramebufferSegment, from), c.left_after) << c.what;
        EXPECT_EQ(memory.peek8(kFramebufferSegment, to), c.reached_after) << c.what;
        EXPECT_EQ(slot(0).position, to) << c.what;
        EXPECT_EQ(slot(0).speed, c.speed) << c.what;
    }
}

// A star leaves when column + speed reaches 320: it erases its pixel, frees its slot and
// draws nothing, in particular not at the start of the next row.
TEST_F(StarStreaksTest, LeavesAtTheRightEdge) {
    struct Case {
        uint8_t speed;
        uint16_t column;
        bool leaves;
    };
    const Case cases[] = {{6, 313, false}, {6, 314, true}, {3, 316, false}, {3, 317, true},
                          {2, 317, false}, {2, 318, true}, {1, 318, false}, {1, 319, true}};
    for (const Case& c : cases) {
        memory.fill(kFramebufferSegment, 0, 0, 64000);
        set_slot(0, {.position = framebuffer_offset(20, c.column), .speed = c.speed});
        set_pixel(20, c.column, colour_of(c.speed));
        step();
        const auto label = ::testing::Message()
                           << "speed " << int{c.speed} << ", column " << c.column;
        EXPECT_EQ(pixel(20, c.column), 0) << label;
        if (c.leaves) {
            EXPECT_EQ(slot(0).position, 0) << label;
            EXPECT_EQ(nonzero_pixels(), 0) << label;
        } else {
            EXPECT_EQ(slot(0).position, framebuffer_offset(20, c.column + c.speed)) << label;
            EXPECT_EQ(pixel(20, c.column + c.speed), colour_of(c.speed)) << label;
        }
    }
}

// A star of speed s is drawn at columns s, 2s, ... below 320, one per frame, and holds
// its slot for ceil(320 / s) frames, counting the frame that places it and the one that
// frees it.
TEST_F(StarStreaksTest, StarCrossesTheRowAtItsSpeed) {
    struct Case {
        uint8_t speed;
        int frames;
    };
    for (const Case& c :
         {Case{6, 54}, Case{5, 64}, Case{4, 80}, Case{3, 107}, Case{2, 160}, Case{1, 320}}) {
        memory.fill(kFramebufferSegment, 0, 0, 64000);
        set_slot(0, {.position = 0, .speed = 0});
        set_spawn(
            {.row_source = 0, .spawn_allowed = 1, .spawn_countdown = 1, .next_speed = c.speed});
        set_attempt_row(1, 50);
        int frame = 0;
        do {
            step();
            ++frame;
            set_attempt_row(1, 0);  // one star only, whatever the later attempts read
            if (slot(0).position != 0) {
                const auto column = static_cast<uint16_t>(c.speed * frame);
                ASSERT_EQ(slot(0).position, framebuffer_offset(50, column));
                ASSERT_EQ(pixel(50, column), colour_of(c.speed));
                ASSERT_EQ(nonzero_pixels(), 1);
            }
        } while (slot(0).position != 0 && frame < 400);
        EXPECT_EQ(frame, c.frames) << "speed " << int{c.speed};
        EXPECT_EQ(nonzero_pixels(), 0) << "speed " << int{c.speed};
    }
}

// With every slot occupied no attempt is made: RowSource and SpawnCountdown stay, and
// SpawnAllowed is set after the pass all the same.
TEST_F(StarStreaksTest, NoAttemptWhenEverySlotIsOccupied) {
    fill_every_slot();
    set_spawn({.row_source = 0, .spawn_allowed = 0, .spawn_countdown = 1, .next_speed = 6});
    step();
    EXPECT_EQ(spawn().row_source, 0);
    EXPECT_EQ(spawn().spawn_countdown, 1);
    EXPECT_EQ(spawn().spawn_allowed, 1);
}

// A slot that its star leaves during a pass is not offered in the same frame; the next
// frame's attempt fills it.
TEST_F(StarStreaksTest, SlotFreedInAPassWaitsForTheNextFrame) {
    fill_every_slot();
    set_slot(5, {.position = framebuffer_offset(6, 319), .speed = 1});
    set_attempt_row(1, 20);
    step();
    EXPECT_EQ(slot(5).position, 0);
    EXPECT_EQ(spawn().row_source, 0);
    step();
    EXPECT_EQ(slot(5).position, framebuffer_offset(20, 6));
    EXPECT_EQ(spawn().row_source, 121);
}

// Only bit 0 of SpawnAllowed counts; a frame that starts with it clear makes no attempt.
TEST_F(StarStreaksTest, SpawnAllowedBitZeroGatesTheAttempt) {
    struct Case {
        uint8_t spawn_allowed;
        bool attempt;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, true}}) {
        set_slot(0, {.position = 0, .speed = 0});
        set_spawn({.row_source = 0,
                   .spawn_allowed = c.spawn_allowed,
                   .spawn_countdown = 1,
                   .next_speed = 6});
        step();
        EXPECT_EQ(spawn().row_source, c.attempt ? 121 : 0) << int{c.spawn_allowed};
        EXPECT_EQ(spawn().spawn_allowed, 1);
    }
}

// An attempt whose countdown does not reach 0 still moves RowSource and uses up the
// frame; the one that reaches 0 reloads it with 1, so from then on every attempt goes on.
TEST_F(StarStreaksTest, SpawnCountdownHoldsBackAttempts) {
    set_spawn({.row_source = 0, .spawn_allowed = 1, .spawn_countdown = 3, .next_speed = 6});
    set_attempt_row(1, 40);
    set_attempt_row(2, 41);
    set_attempt_row(3, 42);
    set_attempt_row(4, 43);
    step();
    step();
    EXPECT_EQ(slot(0).position, 0);
    EXPECT_EQ(spawn().row_source, 242);
    EXPECT_EQ(spawn().spawn_countdown, 1);
    step();
    EXPECT_EQ(slot(0).position, framebuffer_offset(42, 6));
    EXPECT_EQ(spawn().spawn_countdown, 1);
    step();
    EXPECT_EQ(slot(1).position, framebuffer_offset(43, 5));
}

// Each attempt adds 121 to the low byte of RowSource alone; the byte is read from the
// image at the offset that gives.
TEST_F(StarStreaksTest, RowSourceKeepsItsHighByte) {
    set_spawn({.row_source = 0x03F0, .spawn_allowed = 1, .spawn_countdown = 1, .next_speed = 6});
    set_image8(0x0369, 99);
    step();
    EXPECT_EQ(spawn().row_source, 0x0369);
    EXPECT_EQ(slot(0).position, framebuffer_offset(99, 6));
}

}  // namespace
}  // namespace retrace::testing
