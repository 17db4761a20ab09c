// The keyboard and the keyboard controller (8042).
//
// Port 60h: data, the last byte received from the keyboard. Reading it does not
// change it; it keeps the last byte until the keyboard sends the next.
// Port 61h: system control port B; bit 7 pulsed high acknowledges the keyboard.
// Port 64h: controller status; bit 0 output buffer full, bit 2 system flag (set after
// the power-on self test), bit 4 keyboard not inhibited.
// The keyboard sends scan code set 1: a key's make code when it goes down, repeated
// by typematic while it is held, and its break code (make + 80h) when it comes up;
// extended keys send E0h before each. Every byte raises IRQ 1.
//
// Timing: the keyboard sends each byte over its serial line, 11 bits clocked at 10 to
// 17 kHz, about a millisecond (kKeyboardByteTime) from the first bit to the last. A byte
// is therefore never in the output buffer sooner than that after the keyboard produced
// it, and the line carries one byte at a time, so it also comes no sooner than a byte
// time after the byte before it. While the output buffer holds a byte nobody has read,
// the next one waits (the keyboard keeps the rest in its own buffer) and moves in the
// moment port 60h is read. A byte thus arrives at the latest of: produced + byte time,
// output buffer read, previous arrival + byte time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/time/clock.h"

namespace retrace::pc {

// A key as the keyboard sends it: its set-1 make code, E0h-prefixed when extended.
struct Key {
    uint8_t make = 0;
    bool extended = false;
};

inline constexpr Key kSpace{0x39, false};

// Typematic defaults of a PC keyboard after reset: 500 ms delay, 10.9 repeats a second.
inline constexpr uint32_t kTypematicDelayMicroseconds = 500'000;
inline constexpr uint32_t kTypematicPeriodMicroseconds = 91'743;

inline constexpr uint16_t kKeyboardData = 0x60;
inline constexpr uint16_t kSystemControlB = 0x61;
inline constexpr uint16_t kKeyboardStatus = 0x64;
inline constexpr uint8_t kKeyboardAcknowledge = 0x80;  // port 61h bit 7

inline constexpr uint8_t kExtendedPrefix = 0xE0;
inline constexpr uint8_t kBreakBit = 0x80;
// Set 1's answer when the keyboard's own buffer overflows.
inline constexpr uint8_t kOverrun = 0xFF;
// A byte on the keyboard's serial line: 11 bits at about 11 kHz.
inline constexpr Time kKeyboardByteTime = from_microseconds(1'000);

// The keyboard itself: which keys are down, typematic repeat and the bytes it has not
// yet sent.
class Keyboard {
public:
    static constexpr std::size_t kBufferBytes = 16;

    struct Transition {
        Time at = 0;
        Key key;
        bool down = false;
    };
    struct QueuedByte {
        uint8_t value = 0;
        Time since = 0;  // when the keyboard produced it
    };
    struct State {
        std::vector<Transition> schedule;  // sorted by time, equal times in call order
        std::size_t next_transition = 0;
        std::array<bool, 256> held{};  // by make code, extended keys from 80h up
        bool repeating = false;
        Key repeat_key;
        Time repeat_origin = 0;  // the first repeat
        uint64_t repeats_sent = 0;
        std::array<QueuedByte, kBufferBytes> buffer{};
        std::size_t buffer_first = 0;
        std::size_t buffer_count = 0;
    };

    Keyboard() { reset(); }
    void reset();

    // A key goes down or comes up at the given time.
    void schedule(Time at, Key key, bool down);

    // The next key transition or typematic repeat; kNever when none is due.
    Time next_event() const;
    // Carries out the transitions and repeats due by now, in time order.
    void advance_to(Time now);

    bool has_byte() const { return state_.buffer_count != 0; }
    const QueuedByte& first_byte() const { return state_.buffer[state_.buffer_first]; }
    uint8_t take_byte();

private:
    void transition(const Transition& transition);
    void send(Key key, bool make, Time at);
    void queue(uint8_t value, Time at);
    Time next_repeat() const;

    State state_;
};

// The 8042's side: the output buffer behind port 60h, status at 64h, port B at 61h.
class KeyboardController {
public:
    struct State {
        uint8_t data = 0;   // the last byte received
        bool full = false;  // received and not yet read
        bool received_any = false;
        Time last_received = 0;
        Time freed = 0;  // when the output buffer was last read
        uint8_t port_b = 0;
    };

    static constexpr std::array<uint16_t, 3> kPorts{kKeyboardData, kSystemControlB,
                                                    kKeyboardStatus};

    KeyboardController() { reset(); }
    void reset() { state_ = State{}; }

    // When the keyboard's first byte moves into the output buffer; kNever if it cannot.
    Time next_receive(const Keyboard& keyboard) const;
    // Takes the keyboard's first byte into the output buffer; the caller raises IRQ 1.
    void receive(Keyboard& keyboard, Time now);

    uint8_t read(uint16_t port, Time now);
    void write(uint16_t port, uint8_t value);

    const State& state() const { return state_; }

private:
    State state_;
};

}  // namespace retrace::pc
