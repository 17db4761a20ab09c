#include "host/window/key_map.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "host/run/key_names.h"

namespace retrace::host::window {
namespace {

struct StrokeCase {
    SDL_Scancode scancode;
    uint8_t make;
    bool extended;
};

class KeyStrokeTest : public testing::TestWithParam<StrokeCase> {};

TEST_P(KeyStrokeTest, SendsTheSetOneMakeCode) {
    const StrokeCase& c = GetParam();
    const std::optional<KeyStroke> stroke = pc_key_stroke(c.scancode);
    ASSERT_TRUE(stroke) << SDL_GetScancodeName(c.scancode);
    ASSERT_EQ(stroke->count, 1);
    EXPECT_EQ(stroke->keys[0].make, c.make) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(stroke->keys[0].extended, c.extended) << SDL_GetScancodeName(c.scancode);
}

// The keys whose codes are shared by an E0h key and a plain one, and one of each block.
INSTANTIATE_TEST_SUITE_P(
    SharedCodesAndBlocks, KeyStrokeTest,
    testing::Values(
        StrokeCase{SDL_SCANCODE_SPACE, 0x39, false}, StrokeCase{SDL_SCANCODE_ESCAPE, 0x01, false},
        StrokeCase{SDL_SCANCODE_1, 0x02, false}, StrokeCase{SDL_SCANCODE_4, 0x05, false},
        StrokeCase{SDL_SCANCODE_A, 0x1E, false}, StrokeCase{SDL_SCANCODE_Z, 0x2C, false},
        StrokeCase{SDL_SCANCODE_RETURN, 0x1C, false}, StrokeCase{SDL_SCANCODE_KP_ENTER, 0x1C, true},
        StrokeCase{SDL_SCANCODE_LCTRL, 0x1D, false}, StrokeCase{SDL_SCANCODE_RCTRL, 0x1D, true},
        StrokeCase{SDL_SCANCODE_LALT, 0x38, false}, StrokeCase{SDL_SCANCODE_RALT, 0x38, true},
        StrokeCase{SDL_SCANCODE_SLASH, 0x35, false}, StrokeCase{SDL_SCANCODE_KP_DIVIDE, 0x35, true},
        StrokeCase{SDL_SCANCODE_KP_7, 0x47, false}, StrokeCase{SDL_SCANCODE_HOME, 0x47, true},
        StrokeCase{SDL_SCANCODE_KP_8, 0x48, false}, StrokeCase{SDL_SCANCODE_UP, 0x48, true},
        StrokeCase{SDL_SCANCODE_KP_0, 0x52, false}, StrokeCase{SDL_SCANCODE_INSERT, 0x52, true},
        StrokeCase{SDL_SCANCODE_KP_PERIOD, 0x53, false},
        StrokeCase{SDL_SCANCODE_DELETE, 0x53, true},
        StrokeCase{SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
        StrokeCase{SDL_SCANCODE_F10, 0x44, false}, StrokeCase{SDL_SCANCODE_F11, 0x57, false},
        StrokeCase{SDL_SCANCODE_F12, 0x58, false},
        StrokeCase{SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
        StrokeCase{SDL_SCANCODE_NONUSHASH, 0x2B, false}, StrokeCase{SDL_SCANCODE_LGUI, 0x5B, true},
        StrokeCase{SDL_SCANCODE_APPLICATION, 0x5D, true}));

// Print Screen on its own sends E0h 2Ah E0h 37h: two keys, the fake shift first.
TEST(KeyStroke, PrintScreenSendsTheFakeShiftFirst) {
    const std::optional<KeyStroke> stroke = pc_key_stroke(SDL_SCANCODE_PRINTSCREEN);
    ASSERT_TRUE(stroke);
    ASSERT_EQ(stroke->count, 2);
    EXPECT_EQ(stroke->keys[0].make, 0x2A);
    EXPECT_TRUE(stroke->keys[0].extended);
    EXPECT_EQ(stroke->keys[1].make, 0x37);
    EXPECT_TRUE(stroke->keys[1].extended);
}

TEST(KeyStroke, KeysNoPcKeyboardHasSendNothing) {
    for (SDL_Scancode scancode :
         {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_F13, SDL_SCANCODE_F24, SDL_SCANCODE_MUTE,
          SDL_SCANCODE_VOLUMEUP, SDL_SCANCODE_AUDIONEXT, SDL_SCANCODE_PAUSE}) {
        EXPECT_FALSE(pc_key_stroke(scancode)) << SDL_GetScancodeName(scancode);
    }
}

// The window's keys and the command line's key names give the same codes: every name
// has a window key that sends it, and no two window keys send the same code except
// the two positions of one key (backslash, and the 102-key board's key beside Enter).
TEST(KeyStroke, AgreesWithTheKeyNames) {
    std::map<std::pair<uint8_t, bool>, std::set<int>> senders;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const std::optional<KeyStroke> stroke = pc_key_stroke(static_cast<SDL_Scancode>(scancode));
        if (stroke && stroke->count == 1)
            senders[{stroke->keys[0].make, stroke->keys[0].extended}].insert(scancode);
    }
    for (const KeyName& name : key_names()) {
        EXPECT_TRUE(senders.contains({name.key.make, name.key.extended})) << name.name;
    }
    for (const auto& [code, scancodes] : senders) {
        if (code == std::pair<uint8_t, bool>{0x2B, false}) continue;
        EXPECT_EQ(scancodes.size(), 1u)
            << "make " << int{code.first} << (code.second ? " (E0h)" : "");
    }
}

// The window takes every key the hosts share, as the one table gives it, by its scan
// code, with Alt where the row asks for it and not without.
TEST(HostShortcut, TakesTheHostsShortcuts) {
    for (const ShortcutRow& row : kShortcutRows) {
        const auto scancode = static_cast<SDL_Scancode>(row.usage);
        const uint16_t alt = row.alt ? KMOD_LALT : KMOD_NONE;
        EXPECT_EQ(host_shortcut(scancode, alt), row.shortcut) << SDL_GetScancodeName(scancode);
        if (row.alt) {
            EXPECT_EQ(host_shortcut(scancode, KMOD_NONE), Shortcut::none)
                << SDL_GetScancodeName(scancode);
        }
    }
}

struct ShortcutCase {
    SDL_Scancode scancode;
    uint16_t modifiers;
    Shortcut expected;
};

class HostShortcutTest : public testing::TestWithParam<ShortcutCase> {};

TEST_P(HostShortcutTest, IsTakenByTheWindow) {
    EXPECT_EQ(host_shortcut(GetParam().scancode, GetParam().modifiers), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shortcuts, HostShortcutTest,
    testing::Values(ShortcutCase{SDL_SCANCODE_RETURN, KMOD_LALT, Shortcut::toggle_fullscreen},
                    ShortcutCase{SDL_SCANCODE_RETURN, KMOD_RALT, Shortcut::toggle_fullscreen},
                    ShortcutCase{SDL_SCANCODE_KP_ENTER, KMOD_LALT, Shortcut::toggle_fullscreen},
                    ShortcutCase{SDL_SCANCODE_F11, KMOD_NONE, Shortcut::toggle_fullscreen},
                    ShortcutCase{SDL_SCANCODE_F12, KMOD_NONE, Shortcut::screenshot},
                    ShortcutCase{SDL_SCANCODE_F12, KMOD_LSHIFT, Shortcut::screenshot},
                    ShortcutCase{SDL_SCANCODE_F9, KMOD_NONE, Shortcut::pause},
                    ShortcutCase{SDL_SCANCODE_PAUSE, KMOD_NONE, Shortcut::pause},
                    ShortcutCase{SDL_SCANCODE_F8, KMOD_NONE, Shortcut::step},
                    ShortcutCase{SDL_SCANCODE_F7, KMOD_LCTRL, Shortcut::fast},
                    ShortcutCase{SDL_SCANCODE_F6, KMOD_NONE, Shortcut::none},
                    ShortcutCase{SDL_SCANCODE_RETURN, KMOD_NONE, Shortcut::none},
                    ShortcutCase{SDL_SCANCODE_RETURN, KMOD_LCTRL | KMOD_NUM, Shortcut::none},
                    ShortcutCase{SDL_SCANCODE_LALT, KMOD_LALT, Shortcut::none},
                    ShortcutCase{SDL_SCANCODE_SPACE, KMOD_LALT, Shortcut::none},
                    ShortcutCase{SDL_SCANCODE_F10, KMOD_NONE, Shortcut::none}));

}  // namespace
}  // namespace retrace::host::window
