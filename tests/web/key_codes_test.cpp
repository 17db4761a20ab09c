#include "host/web/key_codes.h"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "host/run/key_names.h"

namespace retrace::host::web {
namespace {

// One code and the single key it must send. The make code stands without its prefix, and extended
// says whether E0h goes before it: Enter and NumpadEnter are both 1Ch and differ only in that
// flag.
struct StrokeCase {
    std::string_view code;
    uint8_t make;
    bool extended;
};

class PcKeyStrokeTest : public testing::TestWithParam<StrokeCase> {};

TEST_P(PcKeyStrokeTest, SendsTheSetOneMakeCode) {
    const StrokeCase& c = GetParam();
    const std::optional<KeyStroke> stroke = pc_key_stroke(c.code);
    ASSERT_TRUE(stroke) << c.code;
    // Without the count, a stroke of two keys could pass on its first key alone.
    ASSERT_EQ(stroke->count, 1);
    EXPECT_EQ(stroke->keys[0].make, c.make) << c.code;
    EXPECT_EQ(stroke->keys[0].extended, c.extended) << c.code;
}

// The keys whose codes are shared by an E0h key and a plain one, and one of each block.
INSTANTIATE_TEST_SUITE_P(
    SharedCodesAndBlocks, PcKeyStrokeTest,
    testing::Values(StrokeCase{"Space", 0x39, false}, StrokeCase{"Escape", 0x01, false},
                    StrokeCase{"Digit1", 0x02, false}, StrokeCase{"Digit4", 0x05, false},
                    StrokeCase{"KeyA", 0x1E, false}, StrokeCase{"KeyZ", 0x2C, false},
                    StrokeCase{"Enter", 0x1C, false}, StrokeCase{"NumpadEnter", 0x1C, true},
                    StrokeCase{"ControlLeft", 0x1D, false}, StrokeCase{"ControlRight", 0x1D, true},
                    StrokeCase{"AltLeft", 0x38, false}, StrokeCase{"AltRight", 0x38, true},
                    StrokeCase{"Slash", 0x35, false}, StrokeCase{"NumpadDivide", 0x35, true},
                    StrokeCase{"Numpad7", 0x47, false}, StrokeCase{"Home", 0x47, true},
                    StrokeCase{"Numpad8", 0x48, false}, StrokeCase{"ArrowUp", 0x48, true},
                    StrokeCase{"Numpad0", 0x52, false}, StrokeCase{"Insert", 0x52, true},
                    StrokeCase{"NumpadDecimal", 0x53, false}, StrokeCase{"Delete", 0x53, true},
                    StrokeCase{"NumpadMultiply", 0x37, false}, StrokeCase{"F10", 0x44, false},
                    StrokeCase{"F11", 0x57, false}, StrokeCase{"F12", 0x58, false},
                    StrokeCase{"IntlBackslash", 0x56, false}, StrokeCase{"Backslash", 0x2B, false},
                    StrokeCase{"MetaLeft", 0x5B, true}, StrokeCase{"OSLeft", 0x5B, true},
                    StrokeCase{"MetaRight", 0x5C, true}, StrokeCase{"ContextMenu", 0x5D, true}));

// Print Screen on its own sends E0h 2Ah E0h 37h: two keys, the fake shift first.
TEST(PcKeyStroke, PrintScreenSendsTheFakeShiftFirst) {
    const std::optional<KeyStroke> stroke = pc_key_stroke("PrintScreen");
    ASSERT_TRUE(stroke);
    // Stops the test before keys[1] is read if the stroke holds fewer than two keys.
    ASSERT_EQ(stroke->count, 2);
    EXPECT_EQ(stroke->keys[0].make, 0x2A);
    EXPECT_TRUE(stroke->keys[0].extended);
    EXPECT_EQ(stroke->keys[1].make, 0x37);
    EXPECT_TRUE(stroke->keys[1].extended);
}

TEST(PcKeyStroke, CodesNoPcKeyboardHasSendNothing) {
    // Matching is exact: "space" differs from an accepted code only in case, "KeyA " only by a
    // trailing blank. F13 is the first function key past the accepted F1 to F12.
    for (std::string_view code : {"", "Unidentified", "F13", "F24", "AudioVolumeMute",
                                  "MediaTrackNext", "Pause", "space", "KeyA "}) {
        EXPECT_FALSE(pc_key_stroke(code)) << '"' << code << '"';
    }
}

// The page's keys and the command line's key names give the same codes: every name has
// a code that sends it, and no two codes send the same key but a key's other names.
TEST(PcKeyStroke, AgreesWithTheKeyNames) {
    std::map<std::pair<uint8_t, bool>, std::set<std::string>> senders;
    for (const KeyName& name : key_names()) {
        senders[{name.key.make, name.key.extended}];
    }
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Each code here must give a stroke, so Pause, which gives none, can't be added. PrintScreen
    // would be filed under its fake shift, E0h 2Ah, because only the first key of a stroke is
    // recorded below.
    std::vector<std::string> codes = {
        "Escape",       "Minus",         "Equal",         "Backspace",      "Tab",
        "BracketLeft",  "BracketRight",  "Enter",         "ControlLeft",    "Semicolon",
        "Quote",        "Backquote",     "ShiftLeft",     "Backslash",      "Comma",
        "Period",       "Slash",         "ShiftRight",    "NumpadMultiply", "AltLeft",
        "Space",        "CapsLock",      "NumLock",       "ScrollLock",     "NumpadSubtract",
        "NumpadAdd",    "NumpadDecimal", "IntlBackslash", "NumpadEnter",    "ControlRight",
        "NumpadDivide", "AltRight",      "Home",          "ArrowUp",        "PageUp",
        "ArrowLeft",    "ArrowRight",    "End",           "ArrowDown",      "PageDown",
        "Insert",       "Delete",        "MetaLeft",      "MetaRight",      "ContextMenu",
        "OSLeft",       "OSRight"};
    // The std::string comes first because adding a char to a bare literal would move its pointer,
    // not append the letter.
    for (char letter : letters) codes.push_back(std::string("Key") + letter);
    for (int digit = 0; digit <= 9; ++digit) {
        codes.push_back("Digit" + std::to_string(digit));
        codes.push_back("Numpad" + std::to_string(digit));
    }
    for (int f = 1; f <= 12; ++f) codes.push_back("F" + std::to_string(f));
    // Keyed by make code and E0h flag together, so Numpad7 (47h) and Home (E0h 47h) stay separate
    // entries rather than counting as a clash.
    std::map<std::pair<uint8_t, bool>, std::set<std::string>> sent;
    for (const std::string& code : codes) {
        const std::optional<KeyStroke> stroke = pc_key_stroke(code);
        // An assertion rather than an expectation, since the next line dereferences the stroke.
        ASSERT_TRUE(stroke) << code;
        sent[{stroke->keys[0].make, stroke->keys[0].extended}].insert(code);
    }
    for (const KeyName& name : key_names()) {
        EXPECT_TRUE(sent.contains({name.key.make, name.key.extended})) << name.name;
    }
    for (const auto& [key, by] : sent) {
        // MetaLeft and OSLeft both send E0h 5Bh, which makes a set of two holding an OS name, and
        // that is allowed. A third sender of the same key fails even then.
        const bool older_name = by.size() == 2 && (by.contains("OSLeft") || by.contains("OSRight"));
        // The make code is widened to int so that it prints as a number, not a character. The set
        // is sorted, so the message names its first and last sender.
        EXPECT_TRUE(by.size() == 1 || older_name)
            << "make " << int{key.first} << (key.second ? " (E0h)" : "") << " sent by "
            << *by.begin() << " and " << *by.rbegin();
    }
}

// The page takes every key the hosts share, as the one table gives it, but F12, which
// it leaves to the browser.
TEST(PageKey, TakesTheHostsShortcuts) {
    for (const ShortcutRow& shortcut : kShortcutRows) {
        std::string_view code = kPauseCode;
        for (const KeyRow& row : kKeyRows) {
            if (row.usage == shortcut.usage) code = row.code;
        }
        EXPECT_EQ(page_key(code, shortcut.alt), shortcut.shortcut) << code;
        if (shortcut.alt) {
            EXPECT_EQ(page_key(code, false), Shortcut::none) << code;
        }
    }
}

struct PageKeyCase {
    std::string_view code;
    bool alt;
    Shortcut expected;
};

class PageKeyTest : public testing::TestWithParam<PageKeyCase> {};

// Cases expecting PageKey::none run here too, and check that the page leaves those keys alone.
TEST_P(PageKeyTest, IsTakenByThePage) {
    EXPECT_EQ(page_key(GetParam().code, GetParam().alt), GetParam().expected) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PageKeyTest,
    testing::Values(
        PageKeyCase{"Enter", true, Shortcut::toggle_fullscreen},
        PageKeyCase{"NumpadEnter", true, Shortcut::toggle_fullscreen},
        PageKeyCase{"F11", false, Shortcut::toggle_fullscreen},
        PageKeyCase{"F11", true, Shortcut::toggle_fullscreen},
        PageKeyCase{"F12", false, Shortcut::browser}, PageKeyCase{"F9", false, Shortcut::pause},
        PageKeyCase{"Pause", false, Shortcut::pause}, PageKeyCase{"F8", false, Shortcut::step},
        PageKeyCase{"F7", false, Shortcut::fast}, PageKeyCase{"Enter", false, Shortcut::none},
        PageKeyCase{"AltLeft", true, Shortcut::none}, PageKeyCase{"Space", true, Shortcut::none},
        PageKeyCase{"F10", false, Shortcut::none}));

}  // namespace
}  // namespace retrace::host::web
