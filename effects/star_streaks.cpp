#include "effects/star_streaks.h"

#include "effects/framebuffer.h"
#include "model/image_layout.h"

namespace retrace {

namespace {

constexpr uint8_t kColourBase = 0x50;     // a star of speed s is drawn in colour 80 + s
constexpr uint8_t kRowSourceStep = 0x79;  // 121, odd: 256 attempts read 256 different bytes
constexpr uint8_t kLastRow = 167;         // row bytes above this, and 0, give no star
constexpr uint8_t kFastestSpeed = 6;

uint16_t slot_offset(uint16_t index, uint16_t field) {
    return static_cast<uint16_t>(layout::kStarSlots + index * layout::kStarSlotSize + field);
}

// Erases the star where it stands, if the pixel still holds its colour, then moves it
// on or frees the slot at the right edge; it is drawn only over colour 0.
void move_star(Memory& memory, StarSlot& star) {
    const auto colour = static_cast<uint8_t>(kColourBase + star.speed);
    if (memory.peek8(kFramebufferSegment, star.position) == colour) {
        memory.poke8(kFramebufferSegment, star.position, 0);
    }
    if (star.position % kFramebufferRowBytes + star.speed >= kFramebufferRowBytes) {
        star.position = 0;
        return;
    }
    star.position = static_cast<uint16_t>(star.position + star.speed);
    if (memory.peek8(kFramebufferSegment, star.position) == 0) {
        memory.poke8(kFramebufferSegment, star.position, colour);
    }
}

// The frame's spawn attempt at a free slot. True when it placed a star in the slot.
bool try_spawn(Memory& memory, uint16_t image_segment, StarSpawnState& spawn, StarSlot& star) {
    // Only the low byte of RowSource moves, so the source stays in one 256-byte block.
    spawn.row_source = static_cast<uint16_t>(
        (spawn.row_source & 0xFF00) | static_cast<uint8_t>(spawn.row_source + kRowSourceStep));
    spawn.spawn_allowed = 0;
    --spawn.spawn_countdown;
    if (spawn.spawn_countdown != 0) return false;
    spawn.spawn_countdown = 1;

    // The row byte is read as the image holds it now, this record included.
    spawn.store(memory, image_segment);
    const uint8_t row = memory.peek8(image_segment, spawn.row_source);
    if (row == 0 || row > kLastRow) return false;

    star.position = framebuffer_offset(row, 0);
    star.speed = spawn.next_speed;
    --spawn.next_speed;
    if (spawn.next_speed == 0) spawn.next_speed = kFastestSpeed;
    return true;
}

}  // namespace

StarSlot StarSlot::load(Memory& memory, uint16_t image_segment, uint16_t index) {
    return StarSlot{
        .position = memory.peek16(image_segment, slot_offset(index, layout::kStarSlotPosition)),
        .speed = memory.peek8(image_segment, slot_offset(index, layout::kStarSlotSpeed)),
    };
}

void StarSlot::store(Memory& memory, uint16_t image_segment, uint16_t index) const {
    memory.poke16(image_segment, slot_offset(index, layout::kStarSlotPosition), position);
    memory.poke8(image_segment, slot_offset(index, layout::kStarSlotSpeed), speed);
}

StarSpawnState StarSpawnState::load(Memory& memory, uint16_t image_segment) {
    return StarSpawnState{
        .row_source = memory.peek16(image_segment, layout::kStarRowSource),
        .spawn_allowed = memory.peek8(image_segment, layout::kStarSpawnAllowed),
        .spawn_countdown = memory.peek8(image_segment, layout::kStarSpawnCountdown),
        .next_speed = memory.peek8(image_segment, layout::kStarNextSpeed),
    };
}

void StarSpawnState::store(Memory& memory, uint16_t image_segment) const {
    memory.poke16(image_segment, layout::kStarRowSource, row_source);
    memory.poke8(image_segment, layout::kStarSpawnAllowed, spawn_allowed);
    memory.poke8(image_segment, layout::kStarSpawnCountdown, spawn_countdown);
    memory.poke8(image_segment, layout::kStarNextSpeed, next_speed);
}

void star_streaks_step(Memory& memory, const Segments& segments) {
    StarSpawnState spawn = StarSpawnState::load(memory, segments.image);
    for (uint16_t index = 0; index < layout::kStarSlotCount; ++index) {
        StarSlot star = StarSlot::load(memory, segments.image, index);
        if (star.position == 0) {
            const bool attempt = (spawn.spawn_allowed & 1) != 0;
            if (!attempt || !try_spawn(memory, segments.image, spawn, star)) continue;
        }
        // A new star moves in the frame it is placed: erase test at column 0, then its
        // first pixel at the column of its speed.
        move_star(memory, star);
        star.store(memory, segments.image, index);
    }
    spawn.spawn_allowed = 1;
    spawn.store(memory, segments.image);
}

}  // namespace retrace
