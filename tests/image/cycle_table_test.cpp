#include <gtest/gtest.h>

#include "image/cycle_table.h"
#include "tests/image/fixtures.h"

namespace retrace::image {
namespace {

using testing::contains;

TEST(ParseCycleTable, ReadsEntriesInDecimalAndHex) {
    const auto table = parse_cycle_table("9:30,0x6:0x12C:down,0:765");
    ASSERT_TRUE(table) << table.refusal().message;
    EXPECT_EQ(*table, (std::vector<CycleEntry>{{9, 30, false}, {6, 300, true}, {0, 765, false}}));
}

TEST(ParseCycleTable, TakesSixteenEntriesAtMost) {
    std::string sixteen = "0:0";
    for (int i = 1; i < 16; ++i) sixteen += ",0:0";
    EXPECT_EQ(parse_cycle_table(sixteen)->size(), 16u);
    const auto seventeen = parse_cycle_table(sixteen + ",0:0");
    ASSERT_FALSE(seventeen);
    EXPECT_TRUE(contains(seventeen.refusal().message, "more than 16 entries"));
}

TEST(ParseCycleTable, RefusesMalformedEntriesSayingWhich) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "entry 1 \"\": expected N:OFFSET"},
        {"9", "entry 1 \"9\": expected N:OFFSET"},
        {"9:30,", "entry 2 \"\": expected N:OFFSET"},
        {"9:30:up", "the only suffix is \":down\""},
        {"9:30:down:down", "the only suffix is \":down\""},
        {"x:30", "ByteCount \"x\" is not a number"},
        {"32768:0", "ByteCount \"32768\" is not a number from 0 to 32767"},
        {"-1:0", "ByteCount \"-1\""},
        {"9:65536", "EntryOffset \"65536\" is not a number from 0 to 65535"},
        {"9: 30", "EntryOffset \" 30\""},
        {"9:0x", "EntryOffset \"0x\""},
        {"0:0,9:3a", "entry 2 \"9:3a\": EntryOffset \"3a\""},
    };
    for (const auto& [text, message] : cases) {
        const auto table = parse_cycle_table(text);
        ASSERT_FALSE(table) << text;
        EXPECT_TRUE(contains(table.refusal().message, message)) << text;
    }
}

TEST(CycleRangeFault, KeepsEveryRangeInsideThePalette) {
    struct Case {
        CycleEntry entry;
        bool fits;
    };
    const std::vector<Case> cases = {
        {{0, 0, false}, true},   {{0, 765, false}, true},    {{0, 766, false}, false},
        {{9, 9, false}, true},   {{9, 8, false}, false},     {{765, 765, false}, true},
        {{9, 756, true}, true},  {{9, 757, true}, false},    {{765, 0, true}, true},
        {{766, 0, true}, false}, {{766, 766, false}, false}, {{0, 0xFFFF, true}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!cycle_range_fault(c.entry).has_value(), c.fits) << cycle_entry_fields(c.entry);
    }
    EXPECT_TRUE(cycle_range_fault({766, 0, true})->in_byte_count);
    EXPECT_FALSE(cycle_range_fault({9, 757, true})->in_byte_count);
    EXPECT_TRUE(contains(cycle_range_fault({9, 757, true})->allowed, "0 to 756"));
    EXPECT_TRUE(contains(cycle_range_fault({9, 3, false})->allowed, "9 to 765"));
}

TEST(DescribeCycleEntry, SaysWhichEntriesMoveAndWhichWay) {
    EXPECT_EQ(describe_cycle_entry({9, 30, false}), "entries 7-10 rotate up");
    EXPECT_EQ(describe_cycle_entry({9, 30, true}), "entries 10-13 rotate down");
    EXPECT_EQ(describe_cycle_entry({6, 300, true}), "entries 100-102 rotate down");
    EXPECT_EQ(describe_cycle_entry({0, 0, false}), "entry 0 alone: no change");
    EXPECT_TRUE(contains(describe_cycle_entry({4, 30, false}), "bytes 26-32 rotate up"));
}

TEST(CountWord, CarriesCycleDownInBit15) {
    EXPECT_EQ(count_word({9, 30, true}), 0x8009);
    EXPECT_EQ(count_word({9, 30, false}), 0x0009);
    EXPECT_EQ(entry_from_words(0x8006, 300), (CycleEntry{6, 300, true}));
}

}  // namespace
}  // namespace retrace::image
