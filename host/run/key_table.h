// The PC keyboard's keys, one row each, keyed by the USB HID usage (keyboard page 07h):
// the number SDL's scan codes are and the position KeyboardEvent.code names. Every host
// takes its keys from here: the window by scan code, the page by code, the command
// line's --press and --hold by name. Each row gives what the key sends in set 1.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "pc/keyboard.h"

namespace retrace::host {

// What one key sends: almost always one set-1 key; Print Screen, alone among the keys
// a PC keyboard has, sends two (a fake E0h 2Ah shift, then E0h 37h). They go down in
// order and come up in reverse order.
struct KeyStroke {
    std::array<pc::Key, 2> keys{};
    uint8_t count = 1;
};

struct KeyRow {
    uint16_t usage = 0;                       // 0: a second code for a key listed before
    std::string_view code;                    // KeyboardEvent.code; "": none of its own
    std::array<std::string_view, 2> names{};  // for --press, lower case, aliases after
    KeyStroke stroke;
};

namespace key_table_detail {
constexpr KeyStroke plain(uint8_t make) { return {{pc::Key{make, false}}, 1}; }
constexpr KeyStroke extended(uint8_t make) { return {{pc::Key{make, true}}, 1}; }
// Never defined: usage_of reaching it, for a code no row has, is no constant expression.
void no_key_has_this_code();
}  // namespace key_table_detail

// A 102-key PC keyboard plus the three Windows keys, in keyboard order. The keys the
// 101-key board added send E0h before their codes, which keeps them apart from the
// keypad keys and left-hand modifiers whose codes they share. The key beside Enter on a
// 102-key board sits where the 101-key board has backslash and sends the same code, and
// KeyboardEvent.code names both "Backslash"; "OSLeft" and "OSRight" are older browsers'
// names of the Windows keys. Print Screen and the 102-key board's key left of Z have no name,
// and Pause, whose E1h sequence has no make and break, is no row.
inline constexpr KeyRow kKeyRows[] = {
    {0x29, "Escape", {"esc", "escape"}, key_table_detail::plain(0x01)},
    {0x1E, "Digit1", {"1"}, key_table_detail::plain(0x02)},
    {0x1F, "Digit2", {"2"}, key_table_detail::plain(0x03)},
    {0x20, "Digit3", {"3"}, key_table_detail::plain(0x04)},
    {0x21, "Digit4", {"4"}, key_table_detail::plain(0x05)},
    {0x22, "Digit5", {"5"}, key_table_detail::plain(0x06)},
    {0x23, "Digit6", {"6"}, key_table_detail::plain(0x07)},
    {0x24, "Digit7", {"7"}, key_table_detail::plain(0x08)},
    {0x25, "Digit8", {"8"}, key_table_detail::plain(0x09)},
    {0x26, "Digit9", {"9"}, key_table_detail::plain(0x0A)},
    {0x27, "Digit0", {"0"}, key_table_detail::plain(0x0B)},
    {0x2D, "Minus", {"minus"}, key_table_detail::plain(0x0C)},
    {0x2E, "Equal", {"equals"}, key_table_detail::plain(0x0D)},
    {0x2A, "Backspace", {"backspace"}, key_table_detail::plain(0x0E)},
    {0x2B, "Tab", {"tab"}, key_table_detail::plain(0x0F)},
    {0x14, "KeyQ", {"q"}, key_table_detail::plain(0x10)},
    {0x1A, "KeyW", {"w"}, key_table_detail::plain(0x11)},
    {0x08, "KeyE", {"e"}, key_table_detail::plain(0x12)},
    {0x15, "KeyR", {"r"}, key_table_detail::plain(0x13)},
    {0x17, "KeyT", {"t"}, key_table_detail::plain(0x14)},
    {0x1C, "KeyY", {"y"}, key_table_detail::plain(0x15)},
    {0x18, "KeyU", {"u"}, key_table_detail::plain(0x16)},
    {0x0C, "KeyI", {"i"}, key_table_detail::plain(0x17)},
    {0x12, "KeyO", {"o"}, key_table_detail::plain(0x18)},
    {0x13, "KeyP", {"p"}, key_table_detail::plain(0x19)},
    {0x2F, "BracketLeft", {"leftbracket"}, key_table_detail::plain(0x1A)},
    {0x30, "BracketRight", {"rightbracket"}, key_table_detail::plain(0x1B)},
    {0x28, "Enter", {"enter", "return"}, key_table_detail::plain(0x1C)},
    {0xE0, "ControlLeft", {"ctrl", "lctrl"}, key_table_detail::plain(0x1D)},
    {0x04, "KeyA", {"a"}, key_table_detail::plain(0x1E)},
    {0x16, "KeyS", {"s"}, key_table_detail::plain(0x1F)},
    {0x07, "KeyD", {"d"}, key_table_detail::plain(0x20)},
    {0x09, "KeyF", {"f"}, key_table_detail::plain(0x21)},
    {0x0A, "KeyG", {"g"}, key_table_detail::plain(0x22)},
    {0x0B, "KeyH", {"h"}, key_table_detail::plain(0x23)},
    {0x0D, "KeyJ", {"j"}, key_table_detail::plain(0x24)},
    {0x0E, "KeyK", {"k"}, key_table_detail::plain(0x25)},
    {0x0F, "KeyL", {"l"}, key_table_detail::plain(0x26)},
    {0x33, "Semicolon", {"semicolon"}, key_table_detail::plain(0x27)},
    {0x34, "Quote", {"apostrophe"}, key_table_detail::plain(0x28)},
    {0x35, "Backquote", {"grave"}, key_table_detail::plain(0x29)},
    {0xE1, "ShiftLeft", {"shift", "lshift"}, key_table_detail::plain(0x2A)},
    {0x31, "Backslash", {"backslash"}, key_table_detail::plain(0x2B)},
    {0x32, "", {}, key_table_detail::plain(0x2B)},
    {0x1D, "KeyZ", {"z"}, key_table_detail::plain(0x2C)},
    {0x1B, "KeyX", {"x"}, key_table_detail::plain(0x2D)},
    {0x06, "KeyC", {"c"}, key_table_detail::plain(0x2E)},
    {0x19, "KeyV", {"v"}, key_table_detail::plain(0x2F)},
    {0x05, "KeyB", {"b"}, key_table_detail::plain(0x30)},
    {0x11, "KeyN", {"n"}, key_table_detail::plain(0x31)},
    {0x10, "KeyM", {"m"}, key_table_detail::plain(0x32)},
    {0x36, "Comma", {"comma"}, key_table_detail::plain(0x33)},
    {0x37, "Period", {"period"}, key_table_detail::plain(0x34)},
    {0x38, "Slash", {"slash"}, key_table_detail::plain(0x35)},
    {0xE5, "ShiftRight", {"rshift"}, key_table_detail::plain(0x36)},
    {0x55, "NumpadMultiply", {"kpmultiply"}, key_table_detail::plain(0x37)},
    {0xE2, "AltLeft", {"alt", "lalt"}, key_table_detail::plain(0x38)},
    {0x2C, "Space", {"space"}, key_table_detail::plain(0x39)},
    {0x39, "CapsLock", {"capslock", "caps"}, key_table_detail::plain(0x3A)},
    {0x3A, "F1", {"f1"}, key_table_detail::plain(0x3B)},
    {0x3B, "F2", {"f2"}, key_table_detail::plain(0x3C)},
    {0x3C, "F3", {"f3"}, key_table_detail::plain(0x3D)},
    {0x3D, "F4", {"f4"}, key_table_detail::plain(0x3E)},
    {0x3E, "F5", {"f5"}, key_table_detail::plain(0x3F)},
    {0x3F, "F6", {"f6"}, key_table_detail::plain(0x40)},
    {0x40, "F7", {"f7"}, key_table_detail::plain(0x41)},
    {0x41, "F8", {"f8"}, key_table_detail::plain(0x42)},
    {0x42, "F9", {"f9"}, key_table_detail::plain(0x43)},
    {0x43, "F10", {"f10"}, key_table_detail::plain(0x44)},
    {0x53, "NumLock", {"numlock"}, key_table_detail::plain(0x45)},
    {0x47, "ScrollLock", {"scrolllock"}, key_table_detail::plain(0x46)},
    {0x5F, "Numpad7", {"kp7"}, key_table_detail::plain(0x47)},
    {0x60, "Numpad8", {"kp8"}, key_table_detail::plain(0x48)},
    {0x61, "Numpad9", {"kp9"}, key_table_detail::plain(0x49)},
    {0x56, "NumpadSubtract", {"kpminus"}, key_table_detail::plain(0x4A)},
    {0x5C, "Numpad4", {"kp4"}, key_table_detail::plain(0x4B)},
    {0x5D, "Numpad5", {"kp5"}, key_table_detail::plain(0x4C)},
    {0x5E, "Numpad6", {"kp6"}, key_table_detail::plain(0x4D)},
    {0x57, "NumpadAdd", {"kpplus"}, key_table_detail::plain(0x4E)},
    {0x59, "Numpad1", {"kp1"}, key_table_detail::plain(0x4F)},
    {0x5A, "Numpad2", {"kp2"}, key_table_detail::plain(0x50)},
    {0x5B, "Numpad3", {"kp3"}, key_table_detail::plain(0x51)},
    {0x62, "Numpad0", {"kp0"}, key_table_detail::plain(0x52)},
    {0x63, "NumpadDecimal", {"kpperiod"}, key_table_detail::plain(0x53)},
    {0x44, "F11", {"f11"}, key_table_detail::plain(0x57)},
    {0x45, "F12", {"f12"}, key_table_detail::plain(0x58)},
    {0x58, "NumpadEnter", {"kpenter"}, key_table_detail::extended(0x1C)},
    {0xE4, "ControlRight", {"rctrl"}, key_table_detail::extended(0x1D)},
    {0x54, "NumpadDivide", {"kpdivide"}, key_table_detail::extended(0x35)},
    {0x46, "PrintScreen", {}, {{pc::Key{0x2A, true}, pc::Key{0x37, true}}, 2}},
    {0xE6, "AltRight", {"ralt"}, key_table_detail::extended(0x38)},
    {0x4A, "Home", {"home"}, key_table_detail::extended(0x47)},
    {0x52, "ArrowUp", {"up"}, key_table_detail::extended(0x48)},
    {0x4B, "PageUp", {"pageup"}, key_table_detail::extended(0x49)},
    {0x50, "ArrowLeft", {"left"}, key_table_detail::extended(0x4B)},
    {0x4F, "ArrowRight", {"right"}, key_table_detail::extended(0x4D)},
    {0x4D, "End", {"end"}, key_table_detail::extended(0x4F)},
    {0x51, "ArrowDown", {"down"}, key_table_detail::extended(0x50)},
    {0x4E, "PageDown", {"pagedown"}, key_table_detail::extended(0x51)},
    {0x49, "Insert", {"insert"}, key_table_detail::extended(0x52)},
    {0x4C, "Delete", {"delete"}, key_table_detail::extended(0x53)},
    {0xE3, "MetaLeft", {"lwin"}, key_table_detail::extended(0x5B)},
    {0, "OSLeft", {}, key_table_detail::extended(0x5B)},
    {0xE7, "MetaRight", {"rwin"}, key_table_detail::extended(0x5C)},
    {0, "OSRight", {}, key_table_detail::extended(0x5C)},
    {0x65, "ContextMenu", {"menu"}, key_table_detail::extended(0x5D)},
    {0x64, "IntlBackslash", {}, key_table_detail::plain(0x56)},
};

// The usage of the key whose KeyboardEvent.code is `code`, at compile time.
consteval uint16_t usage_of(std::string_view code) {
    for (const KeyRow& row : kKeyRows) {
        if (row.usage != 0 && row.code == code) return row.usage;
    }
    key_table_detail::no_key_has_this_code();
    return 0;
}

// Pause, which the PC keyboard's rows leave out, is a key the hosts take for themselves.
inline constexpr uint16_t kPauseUsage = 0x48;
inline constexpr std::string_view kPauseCode = "Pause";

// What a host does itself with a key, whatever its face; the emulated PC never sees it.
// The numbers are the page's too (page_key_role).
enum class Shortcut : uint8_t {
    none,               // a key for the emulated PC (or for nobody)
    toggle_fullscreen,  // full screen on and off
    browser,            // the browser's own key (its tools), never the PC's
    pause,              // pauses and resumes the emulated PC
    step,               // one refresh, then paused
    fast,               // while held, the PC runs unpaced
    screenshot,         // the picture on the screen into a file
};

struct ShortcutRow {
    uint16_t usage = 0;
    bool alt = false;  // taken only with Alt held; a row without takes the key with or without
    Shortcut shortcut = Shortcut::none;
};

// The keys every host takes: F11 and Alt+Enter switch full screen on and off, F9 (or
// Pause) pauses and resumes the emulated PC, F8 steps it one refresh, F7 runs it as fast
// as it goes while held. The first listed for a shortcut is the one the hosts name.
inline constexpr ShortcutRow kShortcutRows[] = {
    {usage_of("F11"), false, Shortcut::toggle_fullscreen},
    {usage_of("Enter"), true, Shortcut::toggle_fullscreen},
    {usage_of("NumpadEnter"), true, Shortcut::toggle_fullscreen},
    {usage_of("F9"), false, Shortcut::pause},
    {kPauseUsage, false, Shortcut::pause},
    {usage_of("F8"), false, Shortcut::step},
    {usage_of("F7"), false, Shortcut::fast},
};

// The shortcut at this usage: a face's own rows (`own`) first, then kShortcutRows;
// Shortcut::none for a key the PC takes.
Shortcut shortcut_for_usage(uint16_t usage, bool alt, std::span<const ShortcutRow> own = {});

// The usage of the key at this KeyboardEvent.code, Pause's too; nothing for codes no row
// has and for the older names whose key is listed under its newer name.
std::optional<uint16_t> usage_for_code(std::string_view code);

// The key at this USB HID usage (an SDL scan code); nothing for keys a PC keyboard does
// not have (media keys, F13 and up) and for Pause.
std::optional<KeyStroke> stroke_for_usage(uint16_t usage);
// The key at this KeyboardEvent.code; nothing as for stroke_for_usage, and for
// "Unidentified".
std::optional<KeyStroke> stroke_for_code(std::string_view code);

}  // namespace retrace::host
