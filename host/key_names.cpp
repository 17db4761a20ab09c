#include "host/key_names.h"

#include <array>
#include <cctype>

namespace host {
namespace {

constexpr pc::Key plain(uint8_t make) { return {make, false}; }
constexpr pc::Key extended(uint8_t make) { return {make, true}; }

// Set 1 make codes of a 101/102-key US keyboard. Print Screen and Pause are left out:
// they send multi-byte sequences that are no single make code.
constexpr std::array kKeyNames = std::to_array<KeyName>({
    {"esc", plain(0x01)},
    {"escape", plain(0x01)},
    {"1", plain(0x02)},
    {"2", plain(0x03)},
    {"3", plain(0x04)},
    {"4", plain(0x05)},
    {"5", plain(0x06)},
    {"6", plain(0x07)},
    {"7", plain(0x08)},
    {"8", plain(0x09)},
    {"9", plain(0x0A)},
    {"0", plain(0x0B)},
    {"minus", plain(0x0C)},
    {"equals", plain(0x0D)},
    {"backspace", plain(0x0E)},
    {"tab", plain(0x0F)},
    {"q", plain(0x10)},
    {"w", plain(0x11)},
    {"e", plain(0x12)},
    {"r", plain(0x13)},
    {"t", plain(0x14)},
    {"y", plain(0x15)},
    {"u", plain(0x16)},
    {"i", plain(0x17)},
    {"o", plain(0x18)},
    {"p", plain(0x19)},
    {"leftbracket", plain(0x1A)},
    {"rightbracket", plain(0x1B)},
    {"enter", plain(0x1C)},
    {"return", plain(0x1C)},
    {"ctrl", plain(0x1D)},
    {"lctrl", plain(0x1D)},
    {"a", plain(0x1E)},
    {"s", plain(0x1F)},
    {"d", plain(0x20)},
    {"f", plain(0x21)},
    {"g", plain(0x22)},
    {"h", plain(0x23)},
    {"j", plain(0x24)},
    {"k", plain(0x25)},
    {"l", plain(0x26)},
    {"semicolon", plain(0x27)},
    {"apostrophe", plain(0x28)},
    {"grave", plain(0x29)},
    {"shift", plain(0x2A)},
    {"lshift", plain(0x2A)},
    {"backslash", plain(0x2B)},
    {"z", plain(0x2C)},
    {"x", plain(0x2D)},
    {"c", plain(0x2E)},
    {"v", plain(0x2F)},
    {"b", plain(0x30)},
    {"n", plain(0x31)},
    {"m", plain(0x32)},
    {"comma", plain(0x33)},
    {"period", plain(0x34)},
    {"slash", plain(0x35)},
    {"rshift", plain(0x36)},
    {"kpmultiply", plain(0x37)},
    {"alt", plain(0x38)},
    {"lalt", plain(0x38)},
    {"space", plain(0x39)},
    {"capslock", plain(0x3A)},
    {"caps", plain(0x3A)},
    {"f1", plain(0x3B)},
    {"f2", plain(0x3C)},
    {"f3", plain(0x3D)},
    {"f4", plain(0x3E)},
    {"f5", plain(0x3F)},
    {"f6", plain(0x40)},
    {"f7", plain(0x41)},
    {"f8", plain(0x42)},
    {"f9", plain(0x43)},
    {"f10", plain(0x44)},
    {"numlock", plain(0x45)},
    {"scrolllock", plain(0x46)},
    {"kp7", plain(0x47)},
    {"kp8", plain(0x48)},
    {"kp9", plain(0x49)},
    {"kpminus", plain(0x4A)},
    {"kp4", plain(0x4B)},
    {"kp5", plain(0x4C)},
    {"kp6", plain(0x4D)},
    {"kpplus", plain(0x4E)},
    {"kp1", plain(0x4F)},
    {"kp2", plain(0x50)},
    {"kp3", plain(0x51)},
    {"kp0", plain(0x52)},
    {"kpperiod", plain(0x53)},
    {"f11", plain(0x57)},
    {"f12", plain(0x58)},
    // The keys a 101-key board added send E0h first, which tells them apart from the
    // keypad keys and left-hand modifiers that share their make codes.
    {"kpenter", extended(0x1C)},
    {"rctrl", extended(0x1D)},
    {"kpdivide", extended(0x35)},
    {"ralt", extended(0x38)},
    {"home", extended(0x47)},
    {"up", extended(0x48)},
    {"pageup", extended(0x49)},
    {"left", extended(0x4B)},
    {"right", extended(0x4D)},
    {"end", extended(0x4F)},
    {"down", extended(0x50)},
    {"pagedown", extended(0x51)},
    {"insert", extended(0x52)},
    {"delete", extended(0x53)},
    {"lwin", extended(0x5B)},
    {"rwin", extended(0x5C)},
    {"menu", extended(0x5D)},
});

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::span<const KeyName> key_names() { return kKeyNames; }

std::optional<pc::Key> find_key(std::string_view name) {
    for (const KeyName& entry : kKeyNames) {
        if (same_ignoring_case(entry.name, name)) return entry.key;
    }
    return std::nullopt;
}

}  // namespace host
