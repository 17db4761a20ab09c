#include "pc/pit.h"

#include <algorithm>

namespace retrace::pc {

namespace {

constexpr uint8_t kChannelShift = 6;
constexpr uint8_t kAccessShift = 4;
constexpr uint8_t kAccessMask = 0x03;
constexpr uint8_t kModeShift = 1;
constexpr uint8_t kModeMask = 0x07;
constexpr uint8_t kBcd = 0x01;

// The pulses of one cycle: a count of 0 stands for 65,536.
uint64_t period_of(uint16_t reload) { return reload == 0 ? 0x10000 : reload; }

// Modes 6 and 7 are modes 2 and 3 under other numbers.
uint8_t mode_of(uint8_t command) {
    const uint8_t mode = (command >> kModeShift) & kModeMask;
    return mode >= 6 ? static_cast<uint8_t>(mode - 4) : mode;
}

// The pulses of the high half of a square wave's cycle.
uint64_t high_half_of(uint16_t reload) { return (period_of(reload) + 1) / 2; }

// What the counter shows `pulses` into a cycle of `reload` (and of the cycles after it).
uint16_t value_after(uint8_t mode, uint16_t reload, uint64_t pulses) {
    const uint64_t period = period_of(reload);
    if (mode == 2) return static_cast<uint16_t>(period - pulses % period);
    if (period % 2 == 0) return static_cast<uint16_t>(period - 2 * (pulses % (period / 2)));
    // An odd count: N - 1 is loaded and counted down by two in each half, the high half
    // one pulse longer than the low one.
    const uint64_t phase = pulses % period;
    const uint64_t high_pulses = high_half_of(reload);
    const uint64_t into_half = phase < high_pulses ? phase : phase - high_pulses;
    return static_cast<uint16_t>(period - 1 - 2 * into_half);
}

// The first rising edge after `clock` of a counter loaded at `load`, `phase` pulses into
// its cycle: the output rises at the end of every cycle.
uint64_t rise_of_run(uint64_t load, uint64_t phase, uint16_t reload, uint64_t clock) {
    const uint64_t period = period_of(reload);
    if (clock < load) return load + period - phase;
    return load + ((clock - load + phase) / period + 1) * period - phase;
}

}  // namespace

void Pit::reset() {
    state_ = State{};
    state_.next_rise_clock = period_of(state_.reload);
}

bool Pit::models(uint8_t command) {
    if (command >> kChannelShift != 0) return true;  // other channels and read-back: ignored
    if (((command >> kAccessShift) & kAccessMask) == 0) return true;  // counter latch
    const uint8_t mode = mode_of(command);
    return (mode == 2 || mode == 3) && !(command & kBcd);
}

void Pit::take_pending(uint64_t clock) {
    if (!state_.pending || clock < state_.switch_clock) return;
    state_.reload = state_.pending_reload;
    state_.load_clock = state_.switch_clock;
    state_.load_phase = state_.pending_phase;
    state_.pending = false;
}

uint64_t Pit::first_rise_after(uint64_t clock) const {
    const uint64_t rise = rise_of_run(state_.load_clock, state_.load_phase, state_.reload, clock);
    if (!state_.pending || rise <= state_.switch_clock) return rise;
    return rise_of_run(state_.switch_clock, state_.pending_phase, state_.pending_reload,
                       std::max(clock, state_.switch_clock));
}

uint16_t Pit::count(Time now) const {
    const uint64_t clock = clock_at(now);
    if (!state_.counting || clock < state_.load_clock) return state_.held;
    if (state_.pending && clock >= state_.switch_clock) {
        return value_after(state_.mode, state_.pending_reload,
                           clock - state_.switch_clock + state_.pending_phase);
    }
    return value_after(state_.mode, state_.reload, clock - state_.load_clock + state_.load_phase);
}

void Pit::start_count(uint16_t reload, uint64_t clock) {
    state_.reload = reload;
    state_.load_clock = clock + 1;  // loaded on the next pulse
    state_.load_phase = 0;
    state_.counting = true;
    state_.pending = false;
    state_.next_rise_clock = first_rise_after(clock);
}

void Pit::count_written(uint16_t reload, uint64_t clock) {
    take_pending(clock);
    if (!state_.counting || clock < state_.load_clock) {
        start_count(reload, clock);
        return;
    }
    const uint64_t period = period_of(state_.reload);
    const uint64_t into_cycle = (clock - state_.load_clock + state_.load_phase) % period;
    const uint64_t cycle_end = clock - into_cycle + period;
    state_.pending = true;
    state_.pending_reload = reload;
    state_.switch_clock = cycle_end;
    state_.pending_phase = 0;
    if (state_.mode == 3 && into_cycle < high_half_of(state_.reload)) {
        // The high half ends first; the new count goes on with the low half.
        state_.switch_clock = clock - into_cycle + high_half_of(state_.reload);
        state_.pending_phase = static_cast<uint32_t>(high_half_of(reload));
    }
    state_.next_rise_clock = first_rise_after(clock);
}

uint8_t Pit::read(uint16_t port, Time now) {
    if (port != kPitChannel0) return 0xFF;  // nothing modelled answers
    take_pending(clock_at(now));
    const bool both = state_.access == Access::low_then_high;
    if (state_.latched) {
        const bool high = both ? state_.latch_high_next : state_.access == Access::high_byte;
        const auto byte = static_cast<uint8_t>(high ? state_.latch >> 8 : state_.latch);
        if (both && !state_.latch_high_next) {
            state_.latch_high_next = true;
        } else {
            state_.latched = false;
            state_.latch_high_next = false;
        }
        return byte;
    }
    const uint16_t value = count(now);
    bool high = state_.access == Access::high_byte;
    if (both) {
        high = state_.read_high_next;
        state_.read_high_next = !state_.read_high_next;
    }
    return static_cast<uint8_t>(high ? value >> 8 : value);
}

bool Pit::write(uint16_t port, uint8_t value, Time now) {
    const uint64_t clock = clock_at(now);
    if (port == kPitCommand) {
        if (value >> kChannelShift != 0 || !models(value)) return false;
        const uint8_t access = (value >> kAccessShift) & kAccessMask;
        if (access == 0) {
            // A second latch before the first was read changes nothing.
            if (!state_.latched) {
                state_.latch = count(now);
                state_.latched = true;
                state_.latch_high_next = false;
            }
            return false;
        }
        take_pending(clock);
        state_.held = count(now);
        state_.command = value;
        state_.mode = mode_of(value);
        state_.access = static_cast<Access>(access);
        state_.counting = false;
        state_.pending = false;
        state_.low_byte_written = false;
        state_.read_high_next = false;
        state_.latched = false;
        state_.latch_high_next = false;
        return false;
    }
    if (port != kPitChannel0) return false;
    switch (state_.access) {
        case Access::low_byte: count_written(value, clock); return true;
        case Access::high_byte:
            count_written(static_cast<uint16_t>(value << 8), clock);
            return true;
        case Access::low_then_high:
            if (!state_.low_byte_written) {
                state_.low_byte = value;
                state_.low_byte_written = true;
                return false;
            }
            state_.low_byte_written = false;
            count_written(static_cast<uint16_t>(state_.low_byte | value << 8), clock);
            return true;
    }
    return false;
}

Time Pit::next_interrupt() const {
    return state_.counting ? state_.next_rise_clock << kFractionBits : kNever;
}

void Pit::interrupt_raised() {
    const uint64_t edge = state_.next_rise_clock;
    take_pending(edge);
    state_.next_rise_clock = first_rise_after(edge);
}

}  // namespace retrace::pc
