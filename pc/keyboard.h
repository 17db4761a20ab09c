// The keyboard and the keyboard controller (8042).
//
// Port 60h: data, the last byte received from the keyboard. Reading it does not
// change it; it keeps the last byte until the keyboard sends the next.
// Port 61h: system control port B; bit 7 pulsed high acknowledges the keyboard.
// The keyboard sends scan code set 1: a key's make code when it goes down, repeated
// by typematic while it is held, and its break code (make + 80h) when it comes up;
// extended keys send E0h before each. Every byte raises IRQ 1.
#pragma once

#include <cstdint>

namespace pc {

// A key as the keyboard sends it: its set-1 make code, E0h-prefixed when extended.
struct Key {
    uint8_t make = 0;
    bool extended = false;
};

inline constexpr Key kSpace{0x39, false};

// Typematic defaults of a PC keyboard after reset: 500 ms delay, 10.9 repeats a second.
inline constexpr uint32_t kTypematicDelayMicroseconds = 500'000;
inline constexpr uint32_t kTypematicPeriodMicroseconds = 91'743;

}  // namespace pc
