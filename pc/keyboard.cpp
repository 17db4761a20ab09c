#include "pc/keyboard.h"

#include <algorithm>

namespace retrace::pc {

namespace {

constexpr Time kTypematicDelay = from_microseconds(kTypematicDelayMicroseconds);
constexpr Time kTypematicPeriod = from_microseconds(kTypematicPeriodMicroseconds);

constexpr uint8_t kStatusOutputFull = 0x01;
constexpr uint8_t kStatusSystemFlag = 0x04;
constexpr uint8_t kStatusNotInhibited = 0x10;

size_t held_index(Key key) {
    return static_cast<size_t>((key.make & 0x7F) | (key.extended ? 0x80 : 0x00));
}

bool same_key(Key a, Key b) { return held_index(a) == held_index(b); }

}  // namespace

void Keyboard::reset() { state_ = State{}; }

void Keyboard::schedule(Time at, Key key, bool down) {
    auto& schedule = state_.schedule;
    // Drop what has been carried out once it is most of the list.
    if (state_.next_transition > 64 && state_.next_transition * 2 > schedule.size()) {
        schedule.erase(schedule.begin(),
                       schedule.begin() + static_cast<std::ptrdiff_t>(state_.next_transition));
        state_.next_transition = 0;
    }
    const auto first_later = std::upper_bound(
        schedule.begin() + static_cast<std::ptrdiff_t>(state_.next_transition), schedule.end(), at,
        [](Time time, const Transition& t) { return time < t.at; });
    schedule.insert(first_later, Transition{at, key, down});
}

Time Keyboard::next_repeat() const {
    if (!state_.repeating) return kNever;
    return state_.repeat_origin + state_.repeats_sent * kTypematicPeriod;
}

Time Keyboard::next_event() const {
    const Time transition = state_.next_transition < state_.schedule.size()
                                ? state_.schedule[state_.next_transition].at
                                : kNever;
    return std::min(transition, next_repeat());
}

void Keyboard::advance_to(Time now) {
    for (;;) {
        const bool transition_due = state_.next_transition < state_.schedule.size() &&
                                    state_.schedule[state_.next_transition].at <= now;
        const Time repeat = next_repeat();
        // A transition goes first at a tie, so that a key coming up stops its repeat.
        if (transition_due && state_.schedule[state_.next_transition].at <= repeat) {
            transition(state_.schedule[state_.next_transition++]);
        } else if (repeat <= now) {
            send(state_.repeat_key, true, repeat);
            ++state_.repeats_sent;
        } else {
            return;
        }
    }
}

void Keyboard::transition(const Transition& transition) {
    bool& held = state_.held[held_index(transition.key)];
    if (transition.down == held) return;  // already down, or not down
    held = transition.down;
    send(transition.key, transition.down, transition.at);
    if (transition.down) {
        // Typematic repeats the key pressed last, as long as it is held.
        state_.repeating = true;
        state_.repeat_key = transition.key;
        state_.repeat_origin = transition.at + kTypematicDelay;
        state_.repeats_sent = 0;
    } else if (state_.repeating && same_key(state_.repeat_key, transition.key)) {
        state_.repeating = false;
    }
}

void Keyboard::send(Key key, bool make, Time at) {
    if (key.extended) queue(kExtendedPrefix, at);
    const auto code = static_cast<uint8_t>((key.make & 0x7F) | (make ? 0x00 : kBreakBit));
    queue(code, at);
}

void Keyboard::queue(uint8_t value, Time at) {
    if (state_.buffer_count == kBufferBytes) {
        // A full buffer ends in the overrun code and loses what follows.
        state_.buffer[(state_.buffer_first + kBufferBytes - 1) % kBufferBytes].value = kOverrun;
        return;
    }
    state_.buffer[(state_.buffer_first + state_.buffer_count) % kBufferBytes] = {value, at};
    ++state_.buffer_count;
}

uint8_t Keyboard::take_byte() {
    const uint8_t value = state_.buffer[state_.buffer_first].value;
    state_.buffer_first = (state_.buffer_first + 1) % kBufferBytes;
    --state_.buffer_count;
    return value;
}

Time KeyboardController::next_receive(const Keyboard& keyboard) const {
    if (!keyboard.has_byte() || state_.full) return kNever;
    // The byte needs one serial byte time on the line, after it was produced and after
    // the byte before it; a byte already across waits for the output buffer to be read.
    Time at = std::max(keyboard.first_byte().since + kKeyboardByteTime, state_.freed);
    if (state_.received_any) at = std::max(at, state_.last_received + kKeyboardByteTime);
    return at;
}

void KeyboardController::receive(Keyboard& keyboard, Time now) {
    state_.data = keyboard.take_byte();
    state_.full = true;
    state_.received_any = true;
    state_.last_received = now;
}

uint8_t KeyboardController::read(uint16_t port, Time now) {
    switch (port) {
        case kKeyboardData:
            if (state_.full) {
                state_.full = false;
                state_.freed = now;
            }
            return state_.data;
        case kSystemControlB: return state_.port_b;
        case kKeyboardStatus:
            return static_cast<uint8_t>(kStatusSystemFlag | kStatusNotInhibited |
                                        (state_.full ? kStatusOutputFull : 0));
        default: return 0xFF;
    }
}

void KeyboardController::write(uint16_t port, uint8_t value) {
    // Port B keeps what is written. The acknowledge pulse on bit 7 needs no action: the
    // output buffer is freed by the read of port 60h that comes before it. Commands to
    // the keyboard (60h) and to the controller (64h) are not modelled.
    if (port == kSystemControlB) state_.port_b = value;
}

}  // namespace retrace::pc
