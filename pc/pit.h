// The 8254 programmable interval timer, channel 0: the PC's system timer, whose output
// drives IRQ 0.
//
// Port 43h, write: the control word. Bits 7-6 the channel (00b channel 0; 11b is the
// read-back command), bits 5-4 the access (00b counter latch, 01b low byte only, 10b
// high byte only, 11b low byte then high byte), bits 3-1 the mode, bit 0 BCD counting.
// Port 40h: channel 0's count, written and read in the access the control word chose;
// a latched count is read first, and the latch holds until it has been read whole.
//
// Timing: the counter counts the 1,193,182 Hz input clock. A control word stops it and
// sets its output high; the count written after it is loaded on the next input clock
// pulse, and counting starts from there. Mode 2 (rate generator) counts down by one, its
// output low for the last pulse of each cycle. Mode 3 (square wave) counts down by two,
// and the output changes at the end of each half: high for the first (N + 1) / 2 pulses,
// low for the rest. In both, a count of N (0 for 65,536) gives one rising edge of the
// output, one IRQ 0, every N pulses. A count written while the counter runs, without a
// control word before it, takes over at the end of the half-cycle (mode 3) or cycle
// (mode 2) in progress.
//
// The BIOS leaves channel 0 in mode 3 with count 65,536 (18.2 interrupts a second),
// counting since power-on. Channel 1 (memory refresh) and channel 2 (the speaker) are not
// connected to anything modelled; their ports and commands change nothing, and so does
// the read-back command. Modes 0, 1, 4 and 5 and BCD counting are not modelled.
#pragma once

#include <array>
#include <cstdint>

#include "pc/time/clock.h"

namespace retrace::pc {

inline constexpr uint16_t kPitChannel0 = 0x40;
inline constexpr uint16_t kPitChannel1 = 0x41;
inline constexpr uint16_t kPitChannel2 = 0x42;
inline constexpr uint16_t kPitCommand = 0x43;

class Pit {
public:
    enum class Access : uint8_t { low_byte = 1, high_byte = 2, low_then_high = 3 };

    struct State {
        uint8_t command = 0x36;  // the last control word for channel 0 (not a latch)
        uint8_t mode = 3;        // 2 or 3
        Access access = Access::low_then_high;
        uint16_t reload = 0;      // the count register; 0 stands for 65,536
        bool counting = true;     // a count has been loaded since the last control word
        uint64_t load_clock = 0;  // the input clock pulse at which the count was loaded
        uint32_t load_phase = 0;  // pulses into a cycle at that pulse: 0, or the high half's
        uint16_t held = 0;        // what the counter shows while it does not count
        // A count written while counting, the pulse at which it takes over and the
        // phase it takes over in (the low half when it comes at the high half's end).
        bool pending = false;
        uint16_t pending_reload = 0;
        uint64_t switch_clock = 0;
        uint32_t pending_phase = 0;
        uint64_t next_rise_clock = 0;  // the next rising edge of the output: IRQ 0
        // Byte order of the accesses in progress.
        bool low_byte_written = false;
        uint8_t low_byte = 0;
        bool read_high_next = false;
        bool latched = false;
        uint16_t latch = 0;
        bool latch_high_next = false;
    };

    static constexpr std::array<uint16_t, 4> kPorts{kPitChannel0, kPitChannel1, kPitChannel2,
                                                    kPitCommand};

    Pit() { reset(); }

    // As the BIOS leaves it: mode 3, count 65,536, loaded at power-on.
    void reset();

    // False for a control word of channel 0 whose mode or counting is not modelled.
    static bool models(uint8_t command);

    uint8_t read(uint16_t port, Time now);
    // True when the write completed a count for channel 0.
    bool write(uint16_t port, uint8_t value, Time now);

    // When the output next rises; kNever while the counter waits for a count.
    Time next_interrupt() const;
    // The rising edge at next_interrupt() has happened.
    void interrupt_raised();

    // The value the counter shows at `now`: what a latch command would hold.
    uint16_t count(Time now) const;

    const State& state() const { return state_; }

private:
    static uint64_t clock_at(Time time) { return time >> kFractionBits; }
    void take_pending(uint64_t clock);
    uint64_t first_rise_after(uint64_t clock) const;
    void start_count(uint16_t reload, uint64_t clock);
    void count_written(uint16_t reload, uint64_t clock);

    State state_;
};

}  // namespace retrace::pc
