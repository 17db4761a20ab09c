// The CycleTable's entries: where a range lies in the palette, what palette cycling
// does with it in words, and the "N:OFFSET[:down],..." form of the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "refusal/refusal.h"

namespace retrace::image {

inline constexpr uint16_t kByteCountMask = 0x7FFF;
inline constexpr size_t kMaxCycleEntries = 16;

uint16_t count_word(const CycleEntry& entry);
CycleEntry entry_from_words(uint16_t count_word, uint16_t entry_offset);

// How an entry's range reaches outside the 768 bytes of a palette: the field to change
// and the values it may take.
struct CycleRangeFault {
    bool in_byte_count = false;  // no EntryOffset fits this ByteCount; else EntryOffset is wrong
    std::string allowed;         // "9 to 765 with ByteCount 9 and CYCLE_DOWN clear", ...
};

std::optional<CycleRangeFault> cycle_range_fault(const CycleEntry& entry);

// "ByteCount 9, EntryOffset 3, CYCLE_DOWN clear"
std::string cycle_entry_fields(const CycleEntry& entry);

// What a rotation does: "entries 7-10 rotate up", "entry 0 alone: no change", ...
std::string describe_cycle_entry(const CycleEntry& entry);

// Reads "N:OFFSET[:down],..." (N = ByteCount, OFFSET = EntryOffset, each decimal or
// 0x-hex; ":down" sets CYCLE_DOWN), 1 to 16 entries. A malformed list is refused,
// saying which entry and why.
Result<std::vector<CycleEntry>> parse_cycle_table(std::string_view text);

}  // namespace retrace::image
