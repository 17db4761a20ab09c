#include "effects/palette_cycle.h"

#include "model/image_layout.h"

namespace retrace {

namespace {

constexpr uint16_t kEntryBytes = 3;
constexpr uint16_t kMaxEntries = (layout::kCycleTableSize - 2) / layout::kCycleEntrySize;  // 16

// Rotates one range of the palette at image offset palette by one entry (3 bytes).
void rotate(Memory& memory, uint16_t image_segment, uint16_t palette, const CycleEntry& entry) {
    const uint16_t n = entry.byte_count();
    const auto wrapping = static_cast<uint16_t>(palette + entry.entry_offset);
    uint8_t saved[kEntryBytes];
    for (uint16_t i = 0; i < kEntryBytes; ++i) {
        saved[i] = memory.peek8(image_segment, static_cast<uint16_t>(wrapping + i));
    }

    uint16_t saved_to = 0;
    if (entry.cycles_down()) {
        // The bytes above the bottom entry move three down; a forward copy, lowest byte
        // first, reads each byte before it is overwritten.
        memory.copy(image_segment, wrapping, image_segment,
                    static_cast<uint16_t>(wrapping + kEntryBytes), n);
        saved_to = static_cast<uint16_t>(wrapping + n);
    } else {
        // The bytes below the top entry move three up, highest byte first for the same
        // reason; there is no backward block move, so byte by byte.
        const auto bottom = static_cast<uint16_t>(wrapping - n);
        for (uint16_t i = n; i > 0; --i) {
            const auto from = static_cast<uint16_t>(bottom + i - 1);
            memory.poke8(image_segment, static_cast<uint16_t>(from + kEntryBytes),
                         memory.peek8(image_segment, from));
        }
        saved_to = bottom;
    }
    for (uint16_t i = 0; i < kEntryBytes; ++i) {
        memory.poke8(image_segment, static_cast<uint16_t>(saved_to + i), saved[i]);
    }
}

}  // namespace

CycleEntry CycleEntry::load(Memory& memory, uint16_t image_segment, uint16_t offset) {
    return CycleEntry{
        .count_word = memory.peek16(image_segment, offset),
        .entry_offset = memory.peek16(image_segment, static_cast<uint16_t>(offset + 2)),
    };
}

void palette_cycle_step(Memory& memory, const Segments& segments) {
    // The first entry is always handled; the end mark counts from the second on. A
    // table without an end mark stops at the end of its 16-entry area.
    uint16_t offset = layout::kCycleTable;
    for (uint16_t handled = 0; handled < kMaxEntries; ++handled) {
        const CycleEntry entry = CycleEntry::load(memory, segments.image, offset);
        rotate(memory, segments.image, layout::kCurrentPalette, entry);
        // The live byte, not the frame's snapshot; no step before this one in a frame
        // changes FADE_IN, so the two agree.
        if ((memory.peek8(segments.image, layout::kEffectFlags) & FADE_IN) != 0) {
            rotate(memory, segments.image, layout::kTargetPalette, entry);
        }
        offset = static_cast<uint16_t>(offset + layout::kCycleEntrySize);
        if (memory.peek16(segments.image, offset) == layout::kCycleEndMark) return;
    }
}

}  // namespace retrace
