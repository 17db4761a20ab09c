// The BIOS keyboard handler's translation of set-1 make codes (US layout) into the key
// words that INT 16h hands out: scan code in the high byte, character in the low byte,
// character 00h for keys that have none (function keys, cursor keys, Alt with a letter).
#pragma once

#include <cstdint>
#include <optional>

namespace retrace::pc {

// Shift flags, BIOS data area 0017h.
inline constexpr uint8_t kRightShiftDown = 0x01;
inline constexpr uint8_t kLeftShiftDown = 0x02;
inline constexpr uint8_t kCtrlDown = 0x04;
inline constexpr uint8_t kAltDown = 0x08;
inline constexpr uint8_t kScrollLockOn = 0x10;
inline constexpr uint8_t kNumLockOn = 0x20;
inline constexpr uint8_t kCapsLockOn = 0x40;
inline constexpr uint8_t kInsertOn = 0x80;

// The key word for a make code under the given shift flags; nothing for modifier and
// lock keys and for combinations the BIOS throws away.
std::optional<uint16_t> bios_key_word(uint8_t make, bool extended, uint8_t shift_flags);

}  // namespace retrace::pc
