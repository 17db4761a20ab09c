#include "host/run/key_names.h"
#include "host/run/key_table.h"

#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace retrace::host {
namespace {

struct KeyCase {
    const char* name;
    uint8_t make;
    bool extended;
};

class KeyNameTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyNameTest, GivesTheSetOneMakeCode) {
    const KeyCase& c = GetParam();
    std::optional<pc::Key> key = find_key(c.name);
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(key->make, c.make) << c.name;
    EXPECT_EQ(key->extended, c.extended) << c.name;
}

// A few keys of every block of the keyboard, in any case.
INSTANTIATE_TEST_SUITE_P(
    EveryBlock, KeyNameTest,
    testing::Values(
        KeyCase{"esc", 0x01, false}, KeyCase{"1", 0x02, false}, KeyCase{"0", 0x0B, false},
        KeyCase{"backspace", 0x0E, false}, KeyCase{"tab", 0x0F, false}, KeyCase{"q", 0x10, false},
        KeyCase{"P", 0x19, false}, KeyCase{"a", 0x1E, false}, KeyCase{"L", 0x26, false},
        KeyCase{"z", 0x2C, false}, KeyCase{"m", 0x32, false}, KeyCase{"Enter", 0x1C, false},
        KeyCase{"SPACE", 0x39, false}, KeyCase{"lshift", 0x2A, false},
        KeyCase{"rshift", 0x36, false}, KeyCase{"lctrl", 0x1D, false}, KeyCase{"rctrl", 0x1D, true},
        KeyCase{"lalt", 0x38, false}, KeyCase{"ralt", 0x38, true}, KeyCase{"caps", 0x3A, false},
        KeyCase{"minus", 0x0C, false}, KeyCase{"grave", 0x29, false},
        KeyCase{"backslash", 0x2B, false}, KeyCase{"slash", 0x35, false},
        KeyCase{"f1", 0x3B, false}, KeyCase{"F10", 0x44, false}, KeyCase{"f11", 0x57, false},
        KeyCase{"f12", 0x58, false}, KeyCase{"insert", 0x52, true}, KeyCase{"delete", 0x53, true},
        KeyCase{"home", 0x47, true}, KeyCase{"end", 0x4F, true}, KeyCase{"pageup", 0x49, true},
        KeyCase{"pagedown", 0x51, true}, KeyCase{"up", 0x48, true}, KeyCase{"left", 0x4B, true},
        KeyCase{"right", 0x4D, true}, KeyCase{"down", 0x50, true}, KeyCase{"numlock", 0x45, false},
        KeyCase{"kp7", 0x47, false}, KeyCase{"kp0", 0x52, false}, KeyCase{"kpperiod", 0x53, false},
        KeyCase{"kpmultiply", 0x37, false}, KeyCase{"kpminus", 0x4A, false},
        KeyCase{"kpplus", 0x4E, false}, KeyCase{"kpenter", 0x1C, true},
        KeyCase{"kpdivide", 0x35, true}));

TEST(KeyNames, UnknownNamesFindNothing) {
    for (const char* name : {"", "spacebar", "f13", "kp", " space", "space ", "printscreen"}) {
        EXPECT_FALSE(find_key(name)) << "'" << name << "'";
    }
}

// Every name is found again as itself: lower case, no name twice, and each make code
// a real key's (below the break bit).
TEST(KeyNames, TableIsConsistent) {
    std::set<std::string> seen;
    for (const KeyName& entry : key_names()) {
        const std::string name(entry.name);
        EXPECT_TRUE(seen.insert(name).second) << name << " appears twice";
        for (char c : name) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << name;
        EXPECT_GT(entry.key.make, 0) << name;
        EXPECT_LT(entry.key.make, 0x80) << name;
    }
}

// Aliases share a key; counting the distinct codes counts the physical keys.
TEST(KeyNames, CoverTheWholeKeyboard) {
    std::set<std::pair<uint8_t, bool>> codes;
    size_t distinct_keys = 0;
    for (const KeyName& entry : key_names()) {
        if (codes.insert({entry.key.make, entry.key.extended}).second) ++distinct_keys;
    }
    // 101-key board less Print Screen and Pause, plus the three Windows-era keys.
    EXPECT_EQ(distinct_keys, 102u);
}

// One row a key position: no USB usage, code or name twice, and each row found again by
// its usage and code.
TEST(KeyTable, NamesEachPositionOnce) {
    std::set<uint16_t> usages;
    std::set<std::string_view> codes;
    for (const KeyRow& row : kKeyRows) {
        EXPECT_TRUE(row.usage != 0 || !row.code.empty()) << row.names[0];
        if (row.usage != 0) {
            EXPECT_TRUE(usages.insert(row.usage).second) << "usage " << row.usage;
            EXPECT_EQ(stroke_for_usage(row.usage)->keys[0].make, row.stroke.keys[0].make);
        }
        if (!row.code.empty()) {
            EXPECT_TRUE(codes.insert(row.code).second) << row.code;
            EXPECT_EQ(stroke_for_code(row.code)->keys[0].make, row.stroke.keys[0].make);
        }
    }
    EXPECT_FALSE(stroke_for_usage(0));
    EXPECT_FALSE(stroke_for_code(""));
}

}  // namespace
}  // namespace retrace::host
