#include "effects/palette_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "tests/case_name.h"

namespace retrace::testing {
namespace {

constexpr uint16_t kPaletteSize = layout::kPaletteSize;
constexpr uint16_t kDown = layout::CYCLE_DOWN;
constexpr uint16_t kEnd = layout::kCycleEndMark;
using Palette = std::array<uint8_t, kPaletteSize>;

// Bytes to..to+count-1 of the palette take the old bytes from..from+count-1.
struct Takes {
    uint16_t to;
    uint16_t from;
    uint16_t count;
};

struct CycleCase {
    std::string name;
    std::vector<uint16_t> table;  // the CycleTable's words, from its first byte
    std::vector<Takes> moves;     // every byte not named keeps its value
};

void PrintTo(const CycleCase& c, std::ostream* out) { *out << c.name; }

// Sixteen entries, each rotating a pair of entries down, 30 bytes apart, then `after`
// where the end mark belongs.
CycleCase sixteen_entries(std::string name, std::vector<uint16_t> after) {
    CycleCase c{std::move(name), {}, {}};
    for (uint16_t i = 0; i < 16; ++i) {
        const auto offset = static_cast<uint16_t>(30 * i);
        c.table.insert(c.table.end(), {static_cast<uint16_t>(kDown | 3), offset});
        c.moves.push_back({offset, static_cast<uint16_t>(offset + 3), 3});
        c.moves.push_back({static_cast<uint16_t>(offset + 3), offset, 3});
    }
    c.table.insert(c.table.end(), after.begin(), after.end());
    return c;
}

std::vector<CycleCase> cycle_cases() {
    return {
        {"StoredTableChangesNothing", {0x0000, 0, kEnd}, {}},
        // Entries 10 to 13: 10, 11, 12 take 11, 12, 13; 13 takes the old 10.
        {"DownNineAtThirty", {kDown | 9, 30, kEnd}, {{30, 33, 9}, {39, 30, 3}}},
        // Entries 7 to 10: 7 takes the old 10; 8, 9, 10 take 7, 8, 9.
        {"UpNineAtThirty", {9, 30, kEnd}, {{21, 30, 3}, {24, 21, 9}}},
        // The second offset counts from the palette start: entries 100 to 102 go down.
        {"SecondEntryOffsetFromThePaletteStart",
         {9, 30, kDown | 6, 300, kEnd},
         {{21, 30, 3}, {24, 21, 9}, {300, 303, 6}, {306, 300, 3}}},
        // Bytes 26 to 32: 26 to 28 take entry 10's red, green and blue, so the blue of
        // entry 8 receives a red level; 29 to 32 take the old 26 to 29.
        {"UpFourMixesComponents", {4, 30, kEnd}, {{26, 30, 3}, {29, 26, 4}}},
        // Entries 0 to 2 rotated down twice: 0 takes 2, 1 takes 0, 2 takes 1.
        {"SameRangeTwiceRotatesTwice",
         {kDown | 6, 0, kDown | 6, 0, kEnd},
         {{0, 6, 3}, {3, 0, 3}, {6, 3, 3}}},
        // Entries 8 to 10 up, then 9 to 11 down: 8 takes 10, 9 keeps its colour, 10
        // takes 11, 11 takes 8. The other order would give 8 the colour of 11.
        {"OverlappingRangesInTableOrder",
         {6, 30, kDown | 6, 27, kEnd},
         {{24, 30, 3}, {27, 27, 3}, {30, 33, 3}, {33, 24, 3}}},
        // Ranges as wide as the palette: the byte after each palette is not touched.
        {"DownOverTheWholePalette", {kDown | 765, 0, kEnd}, {{0, 3, 765}, {765, 0, 3}}},
        {"UpOverTheWholePalette", {765, 765, kEnd}, {{0, 765, 3}, {3, 0, 765}}},
        // The end mark is looked for from the second entry on: an entry after it is
        // not applied.
        {"StopsAtTheEndMark", {kDown | 3, 0, kEnd, kDown | 3, 30, kEnd}, {{0, 3, 3}, {3, 0, 3}}},
        // Only the whole word FFFFh ends the table: a count word of 00FFh is ByteCount
        // 255, entries 15 to 100 rotating up.
        {"CountWordWithFFhLowByteIsNoEndMark",
         {kDown | 3, 0, 0x00FF, 300, kEnd},
         {{0, 3, 3}, {3, 0, 3}, {45, 300, 3}, {48, 45, 255}}},
        sixteen_entries("SixteenEntriesFillTheArea", {kEnd}),
        // With no end mark in its area the table ends with the area: the word pair in
        // the end mark's place is not taken for a seventeenth entry.
        sixteen_entries("NoEndMarkEndsWithTheArea", {kDown | 3, 600}),
    };
}

class PaletteCycleTest : public EffectsTest, public ::testing::WithParamInterface<CycleCase> {
protected:
    PaletteCycleTest() {
        // Distinct bytes within any 256 in a row, and the two palettes apart.
        for (uint16_t i = 0; i < kPaletteSize; ++i) {
            set_image8(static_cast<uint16_t>(layout::kCurrentPalette + i),
                       static_cast<uint8_t>(i * 7 + 3));
            set_image8(static_cast<uint16_t>(layout::kTargetPalette + i),
                       static_cast<uint8_t>(i * 11 + 100));
        }
        for (uint16_t i = 0; i < layout::kCycleTableSize; ++i) {
            set_image8(static_cast<uint16_t>(layout::kCycleTable + i), 0);
        }
        uint16_t offset = layout::kCycleTable;
        for (uint16_t word : GetParam().table) {
            set_image16(offset, word);
            offset = static_cast<uint16_t>(offset + 2);
        }
    }

    Palette palette(uint16_t at) {
        Palette bytes{};
        const auto stored = image_bytes(at, kPaletteSize);
        std::copy(stored.begin(), stored.end(), bytes.begin());
        return bytes;
    }

    static Palette rotated(const Palette& old) {
        Palette expected = old;
        for (const Takes& t : GetParam().moves) {
            std::copy_n(old.begin() + t.from, t.count, expected.begin() + t.to);
        }
        return expected;
    }
};

// With FADE_IN set in the live byte both palettes move alike; with it clear only
// CurrentPalette moves. The step never writes EffectFlags or a byte beside the palettes.
TEST_P(PaletteCycleTest, RotatesEachRangeByOneEntry) {
    for (const uint8_t flags : {uint8_t{0xBA}, uint8_t{0xBA & ~FADE_IN}}) {
        const Palette current = palette(layout::kCurrentPalette);
        const Palette target = palette(layout::kTargetPalette);
        const uint8_t before_palettes = image8(layout::kCurrentPalette - 1);
        const uint8_t after_palettes = image8(layout::kTargetPalette + kPaletteSize);
        set_image8(layout::kEffectFlags, flags);

        palette_cycle_step(memory, segments);

        const bool fading_in = (flags & FADE_IN) != 0;
        EXPECT_EQ(palette(layout::kCurrentPalette), rotated(current)) << "flags " << int{flags};
        EXPECT_EQ(palette(layout::kTargetPalette), fading_in ? rotated(target) : target)
            << "flags " << int{flags};
        EXPECT_EQ(image8(layout::kEffectFlags), flags);
        EXPECT_EQ(image8(layout::kCurrentPalette - 1), before_palettes);
        EXPECT_EQ(image8(layout::kTargetPalette + kPaletteSize), after_palettes);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, PaletteCycleTest, ::testing::ValuesIn(cycle_cases()),
                         testing_support::CaseName());

}  // namespace
}  // namespace retrace::testing
