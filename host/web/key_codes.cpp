#include "host/web/key_codes.h"

namespace host::web {
namespace {

constexpr KeyStroke plain(uint8_t make) { return {{pc::Key{make, false}}, 1}; }
constexpr KeyStroke extended(uint8_t make) { return {{pc::Key{make, true}}, 1}; }

struct Mapping {
    std::string_view code;
    KeyStroke stroke;
};

// A 102-key PC keyboard plus the three Windows keys, in set 1, by the names of the UI
// Events KeyboardEvent code values. The keys the 101-key board added send E0h before
// their codes, which keeps them apart from the keypad keys and left-hand modifiers whose
// codes they share. "Backslash" is also the key left of Enter on a 102-key board, which
// sends the same code; "OSLeft" and "OSRight" are older browsers' names of the Windows keys.
constexpr Mapping kMappings[] = {
    {"Escape", plain(0x01)},
    {"Digit1", plain(0x02)},
    {"Digit2", plain(0x03)},
    {"Digit3", plain(0x04)},
    {"Digit4", plain(0x05)},
    {"Digit5", plain(0x06)},
    {"Digit6", plain(0x07)},
    {"Digit7", plain(0x08)},
    {"Digit8", plain(0x09)},
    {"Digit9", plain(0x0A)},
    {"Digit0", plain(0x0B)},
    {"Minus", plain(0x0C)},
    {"Equal", plain(0x0D)},
    {"Backspace", plain(0x0E)},
    {"Tab", plain(0x0F)},
    {"KeyQ", plain(0x10)},
    {"KeyW", plain(0x11)},
    {"KeyE", plain(0x12)},
    {"KeyR", plain(0x13)},
    {"KeyT", plain(0x14)},
    {"KeyY", plain(0x15)},
    {"KeyU", plain(0x16)},
    {"KeyI", plain(0x17)},
    {"KeyO", plain(0x18)},
    {"KeyP", plain(0x19)},
    {"BracketLeft", plain(0x1A)},
    {"BracketRight", plain(0x1B)},
    {"Enter", plain(0x1C)},
    {"ControlLeft", plain(0x1D)},
    {"KeyA", plain(0x1E)},
    {"KeyS", plain(0x1F)},
    {"KeyD", plain(0x20)},
    {"KeyF", plain(0x21)},
    {"KeyG", plain(0x22)},
    {"KeyH", plain(0x23)},
    {"KeyJ", plain(0x24)},
    {"KeyK", plain(0x25)},
    {"KeyL", plain(0x26)},
    {"Semicolon", plain(0x27)},
    {"Quote", plain(0x28)},
    {"Backquote", plain(0x29)},
    {"ShiftLeft", plain(0x2A)},
    {"Backslash", plain(0x2B)},
    {"KeyZ", plain(0x2C)},
    {"KeyX", plain(0x2D)},
    {"KeyC", plain(0x2E)},
    {"KeyV", plain(0x2F)},
    {"KeyB", plain(0x30)},
    {"KeyN", plain(0x31)},
    {"KeyM", plain(0x32)},
    {"Comma", plain(0x33)},
    {"Period", plain(0x34)},
    {"Slash", plain(0x35)},
    {"ShiftRight", plain(0x36)},
    {"NumpadMultiply", plain(0x37)},
    {"AltLeft", plain(0x38)},
    {"Space", plain(0x39)},
    {"CapsLock", plain(0x3A)},
    {"F1", plain(0x3B)},
    {"F2", plain(0x3C)},
    {"F3", plain(0x3D)},
    {"F4", plain(0x3E)},
    {"F5", plain(0x3F)},
    {"F6", plain(0x40)},
    {"F7", plain(0x41)},
    {"F8", plain(0x42)},
    {"F9", plain(0x43)},
    {"F10", plain(0x44)},
    {"NumLock", plain(0x45)},
    {"ScrollLock", plain(0x46)},
    {"Numpad7", plain(0x47)},
    {"Numpad8", plain(0x48)},
    {"Numpad9", plain(0x49)},
    {"NumpadSubtract", plain(0x4A)},
    {"Numpad4", plain(0x4B)},
    {"Numpad5", plain(0x4C)},
    {"Numpad6", plain(0x4D)},
    {"NumpadAdd", plain(0x4E)},
    {"Numpad1", plain(0x4F)},
    {"Numpad2", plain(0x50)},
    {"Numpad3", plain(0x51)},
    {"Numpad0", plain(0x52)},
    {"NumpadDecimal", plain(0x53)},
    {"IntlBackslash", plain(0x56)},
    {"F11", plain(0x57)},
    {"F12", plain(0x58)},
    {"NumpadEnter", extended(0x1C)},
    {"ControlRight", extended(0x1D)},
    {"NumpadDivide", extended(0x35)},
    {"PrintScreen", {{pc::Key{0x2A, true}, pc::Key{0x37, true}}, 2}},
    {"AltRight", extended(0x38)},
    {"Home", extended(0x47)},
    {"ArrowUp", extended(0x48)},
    {"PageUp", extended(0x49)},
    {"ArrowLeft", extended(0x4B)},
    {"ArrowRight", extended(0x4D)},
    {"End", extended(0x4F)},
    {"ArrowDown", extended(0x50)},
    {"PageDown", extended(0x51)},
    {"Insert", extended(0x52)},
    {"Delete", extended(0x53)},
    {"MetaLeft", extended(0x5B)},
    {"OSLeft", extended(0x5B)},
    {"MetaRight", extended(0x5C)},
    {"OSRight", extended(0x5C)},
    {"ContextMenu", extended(0x5D)},
};

}  // namespace

std::optional<KeyStroke> pc_key_stroke(std::string_view code) {
    for (const Mapping& mapping : kMappings) {
        if (mapping.code == code) return mapping.stroke;
    }
    return std::nullopt;
}

PageKey page_key(std::string_view code, bool alt) {
    if (code == "F11") return PageKey::toggle_fullscreen;
    if (code == "F12") return PageKey::browser;
    if (code == "F9" || code == "Pause") return PageKey::pause;
    if (code == "F8") return PageKey::step;
    if (code == "F7") return PageKey::fast;
    if (alt && (code == "Enter" || code == "NumpadEnter")) return PageKey::toggle_fullscreen;
    return PageKey::none;
}

}  // namespace host::web
