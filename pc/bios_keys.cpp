#include "pc/bios_keys.h"

#include <array>

namespace retrace::pc {

namespace {

// Characters of the main block, by make code 00h-39h: plain, with Shift, with Ctrl
// (00h where Ctrl gives nothing; kNul for the one Ctrl key that gives character 00h).
struct MainKey {
    char plain = 0;
    char shifted = 0;
    uint8_t ctrl = 0;
};

constexpr uint8_t kNul = 0xFF;  // stands for "character 00h" in the Ctrl column

constexpr std::array<MainKey, 0x3A> kMainKeys = [] {
    std::array<MainKey, 0x3A> keys{};
    keys[0x01] = {0x1B, 0x1B, 0x1B};  // Esc
    const char* digits = "1234567890-=";
    const char* shifted_digits = "!@#$%^&*()_+";
    for (int i = 0; i < 12; ++i) keys[0x02 + i] = {digits[i], shifted_digits[i], 0};
    keys[0x03].ctrl = kNul;           // Ctrl+2
    keys[0x07].ctrl = 0x1E;           // Ctrl+6
    keys[0x0C].ctrl = 0x1F;           // Ctrl+-
    keys[0x0E] = {0x08, 0x08, 0x7F};  // Backspace
    keys[0x0F] = {0x09, 0x00, 0};     // Tab; Shift+Tab has no character
    const char* row1 = "qwertyuiop[]";
    const char* row1_shifted = "QWERTYUIOP{}";
    for (int i = 0; i < 12; ++i) keys[0x10 + i] = {row1[i], row1_shifted[i], 0};
    keys[0x1A].ctrl = 0x1B;
    keys[0x1B].ctrl = 0x1D;
    keys[0x1C] = {0x0D, 0x0D, 0x0A};  // Enter
    const char* row2 = "asdfghjkl;'`";
    const char* row2_shifted = "ASDFGHJKL:\"~";
    for (int i = 0; i < 12; ++i) keys[0x1E + i] = {row2[i], row2_shifted[i], 0};
    keys[0x2B] = {'\\', '|', 0x1C};
    const char* row3 = "zxcvbnm,./";
    const char* row3_shifted = "ZXCVBNM<>?";
    for (int i = 0; i < 10; ++i) keys[0x2C + i] = {row3[i], row3_shifted[i], 0};
    keys[0x37] = {'*', '*', 0};  // keypad *
    keys[0x39] = {' ', ' ', ' '};
    return keys;
}();

// Keypad 47h-53h with Num Lock (or Shift): these characters; otherwise cursor keys.
constexpr std::array<char, 13> kKeypadDigits{'7', '8', '9', '-', '4', '5', '6',
                                             '+', '1', '2', '3', '0', '.'};

constexpr uint8_t kAltDigitRow = 0x78;  // Alt+1 ... Alt+= give scan codes 78h-83h

bool is_letter(char c) { return c >= 'a' && c <= 'z'; }

uint16_t word(uint8_t scan, uint8_t character) {
    return static_cast<uint16_t>(scan << 8 | character);
}

std::optional<uint16_t> function_key(uint8_t make, uint8_t flags) {
    // F1-F10 at 3Bh-44h; Shift, Ctrl and Alt move them to 54h, 5Eh and 68h. F11 and F12
    // (57h, 58h) give 85h/86h, with Shift 87h/88h, Ctrl 89h/8Ah, Alt 8Bh/8Ch.
    const bool f11_f12 = make >= 0x57;
    const uint8_t index = static_cast<uint8_t>(f11_f12 ? make - 0x57 : make - 0x3B);
    uint8_t scan = 0;
    if (flags & kAltDown) {
        scan = static_cast<uint8_t>((f11_f12 ? 0x8B : 0x68) + index);
    } else if (flags & kCtrlDown) {
        scan = static_cast<uint8_t>((f11_f12 ? 0x89 : 0x5E) + index);
    } else if (flags & (kLeftShiftDown | kRightShiftDown)) {
        scan = static_cast<uint8_t>((f11_f12 ? 0x87 : 0x54) + index);
    } else {
        scan = static_cast<uint8_t>((f11_f12 ? 0x85 : 0x3B) + index);
    }
    return word(scan, 0x00);
}

}  // namespace

std::optional<uint16_t> bios_key_word(uint8_t make, bool extended, uint8_t flags) {
    const bool shift = (flags & (kLeftShiftDown | kRightShiftDown)) != 0;
    if (extended) {
        // The grey keys: keypad Enter and /, and the cursor block beside the keypad.
        if (make == 0x1C) return word(0x1C, 0x0D);
        if (make == 0x35) return word(0x35, '/');
        if (make >= 0x47 && make <= 0x53 && make != 0x4A && make != 0x4C && make != 0x4E) {
            return word(make, 0x00);
        }
        return std::nullopt;  // right Ctrl and Alt, the fake shifts, unknown keys
    }
    if ((make >= 0x3B && make <= 0x44) || make == 0x57 || make == 0x58) {
        return function_key(make, flags);
    }
    if (make >= 0x47 && make <= 0x53) {
        const char digit = kKeypadDigits[make - 0x47];
        const bool arithmetic = digit == '-' || digit == '+';
        if (flags & (kAltDown | kCtrlDown)) return std::nullopt;
        if (arithmetic || (((flags & kNumLockOn) != 0) != shift)) {
            return word(make, static_cast<uint8_t>(digit));
        }
        if (make == 0x4C) return std::nullopt;  // keypad 5 without Num Lock
        return word(make, 0x00);
    }
    if (make >= kMainKeys.size()) return std::nullopt;
    const MainKey& key = kMainKeys[make];
    if (key.plain == 0 && key.shifted == 0) return std::nullopt;  // modifiers, locks
    if (flags & kAltDown) {
        if (is_letter(key.plain)) return word(make, 0x00);
        if (make >= 0x02 && make <= 0x0D)
            return word(static_cast<uint8_t>(kAltDigitRow + make - 0x02), 0x00);
        return std::nullopt;
    }
    if (flags & kCtrlDown) {
        if (is_letter(key.plain)) return word(make, static_cast<uint8_t>(key.plain - 'a' + 1));
        if (key.ctrl == kNul) return word(make, 0x00);
        if (key.ctrl != 0) return word(make, key.ctrl);
        return std::nullopt;
    }
    bool upper = shift;
    if (is_letter(key.plain) && (flags & kCapsLockOn)) upper = !upper;
    const char character = upper ? key.shifted : key.plain;
    return word(make, static_cast<uint8_t>(character));
}

}  // namespace retrace::pc
