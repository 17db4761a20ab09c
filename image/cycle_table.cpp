#include "image/cycle_table.h"

#include "image/number_text.h"
#include "model/image_layout.h"

namespace retrace::image {

namespace {

constexpr uint32_t kPaletteBytes = layout::kPaletteSize;

// First and last palette byte of the rotated range; may lie outside the palette.
struct ByteRange {
    // Signed and wider than the entry's 16-bit fields: an upward range can start below 0, and a
    // downward one can end past 65535.
    int32_t first;
    int32_t last;
};

// EntryOffset names the first palette entry of a downward range but the last of an upward one.
// With ByteCount 6, offset 3 down and offset 9 up both cover bytes 3 to 11.
ByteRange range_of(const CycleEntry& entry) {
    const int32_t n = entry.byte_count;
    const int32_t o = entry.entry_offset;
    if (entry.down) return {o, o + n + 2};
    return {o - n, o + 2};
}

}  // namespace

// Packs the count and the direction into one word. Count bits outside the mask are dropped, so
// that they cannot be taken for the direction flag; entry_from_words undoes the packing.
uint16_t count_word(const CycleEntry& entry) {
    return static_cast<uint16_t>((entry.byte_count & kByteCountMask) |
                                 (entry.down ? layout::CYCLE_DOWN : 0));
}

CycleEntry entry_from_words(uint16_t count_word, uint16_t entry_offset) {
    return {static_cast<uint16_t>(count_word & kByteCountMask), entry_offset,
            (count_word & layout::CYCLE_DOWN) != 0};
}

// Gives the first fault with the values that would be allowed, or nothing when the range fits. The
// flag is true when ByteCount is at fault, false when EntryOffset is.
std::optional<CycleRangeFault> cycle_range_fault(const CycleEntry& entry) {
    // A range is ByteCount + 3 bytes long and must lie within palette bytes 0 to 767.
    constexpr uint32_t kLastStart = kPaletteBytes - 3;  // 765
    const uint32_t n = entry.byte_count;
    const uint32_t o = entry.entry_offset;
    // Must come first: the values are unsigned, and kLastStart - n below would wrap for a larger
    // n. A count of 765 still fits, but then only from byte 0 to 767.
    if (n > kLastStart)
        return CycleRangeFault{true, "0 to 765, so that the range fits the 768-byte palette"};
    const std::string with = " with ByteCount " + std::to_string(n) +
                             (entry.down ? " and CYCLE_DOWN set" : " and CYCLE_DOWN clear");
    // For ByteCount 6 the highest offset is 765 - 6 = 759, whose range ends at 759 + 6 + 2 = 767.
    if (entry.down && o > kLastStart - n) {
        return CycleRangeFault{false,
                               "0 to " + std::to_string(kLastStart - n) + with +
                                   ", so that the range EntryOffset to EntryOffset + ByteCount + 2"
                                   " ends inside the palette"};
    }
    // An upward range reaches back from its offset, so ByteCount is the lower limit: with 6,
    // offsets 6 to 765 pass.
    if (!entry.down && (o < n || o > kLastStart)) {
        return CycleRangeFault{false,
                               std::to_string(n) + " to 765" + with +
                                   ", so that the range EntryOffset - ByteCount to EntryOffset + 2"
                                   " lies inside the palette"};
    }
    return std::nullopt;
}

std::string cycle_entry_fields(const CycleEntry& entry) {
    return "ByteCount " + std::to_string(entry.byte_count) + ", EntryOffset " +
           std::to_string(entry.entry_offset) +
           (entry.down ? ", CYCLE_DOWN set" : ", CYCLE_DOWN clear");
}

std::string describe_cycle_entry(const CycleEntry& entry) {
    if (cycle_range_fault(entry)) return "a range outside the palette";
    const ByteRange range = range_of(entry);
    const std::string direction = entry.down ? "rotate down" : "rotate up";
    // A range of three bytes rotated by three comes back to itself, whichever the direction.
    // Offset 12 reads as entry 4 alone, offset 13 as bytes 13-15.
    if (entry.byte_count == 0) {
        if (entry.entry_offset % 3 == 0) {
            return "entry " + std::to_string(entry.entry_offset / 3) + " alone: no change";
        }
        return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) +
               " alone: no change";
    }
    // Whole entries move only if offset and count are both multiples of 3. Offset 9 with count 6
    // upward gives bytes 3 to 11, thus entries 1-3, the division rounding 11 / 3 down.
    if (entry.entry_offset % 3 == 0 && entry.byte_count % 3 == 0) {
        return "entries " + std::to_string(range.first / 3) + "-" + std::to_string(range.last / 3) +
               " " + direction;
    }
    return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + " " +
           direction + " by 3 bytes, mixing the components of neighbouring entries";
}

Result<std::vector<CycleEntry>> parse_cycle_table(std::string_view text) {
    std::vector<CycleEntry> entries;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string_view item = text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        const std::string label =
            "entry " + std::to_string(entries.size() + 1) + " \"" + std::string(item) + "\"";
        if (entries.size() == kMaxCycleEntries) {
            return Refusal{"more than 16 entries; the CycleTable holds at most 16"};
        }

        const size_t first_colon = item.find(':');
        if (first_colon == std::string_view::npos) {
            return Refusal{label + ": expected N:OFFSET or N:OFFSET:down"};
        }
        const std::string_view count_text = item.substr(0, first_colon);
        std::string_view rest = item.substr(first_colon + 1);
        bool down = false;
        if (const size_t second_colon = rest.find(':'); second_colon != std::string_view::npos) {
            if (rest.substr(second_colon + 1) != "down") {
                return Refusal{label + ": the only suffix is \":down\""};
            }
            down = true;
            rest = rest.substr(0, second_colon);
        }

        const std::optional<uint32_t> count = parse_number(count_text);
        if (!count || *count > kByteCountMask) {
            return Refusal{label + ": ByteCount \"" + std::string(count_text) +
                           "\" is not a number from 0 to 32767 (7FFFh)"};
        }
        const std::optional<uint32_t> offset = parse_number(rest);
        if (!offset || *offset > 0xFFFF) {
            return Refusal{label + ": EntryOffset \"" + std::string(rest) +
                           "\" is not a number from 0 to 65535 (FFFFh)"};
        }
        entries.push_back({static_cast<uint16_t>(*count), static_cast<uint16_t>(*offset), down});

        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return entries;
}

}  // namespace retrace::image
