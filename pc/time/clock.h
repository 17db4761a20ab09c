// Virtual time. The machine counts time in PIT input clocks (1,193,182 Hz), kept in
// fixed point with 20 fraction bits so that refresh periods and bus cycles, which are
// not whole clocks, add up without drift. Only hosts look at the wall clock.
#pragma once

#include <cstdint>

namespace retrace::pc {

using Time = uint64_t;  // PIT input clocks x 2^20

inline constexpr uint32_t kPitHz = 1'193'182;
inline constexpr int kFractionBits = 20;
inline constexpr Time kOneClock = Time{1} << kFractionBits;
// Ticks (clocks x 2^20) in one second.
inline constexpr Time kTicksPerSecond = Time{kPitHz} << kFractionBits;

inline constexpr Time clocks(uint64_t whole) { return whole << kFractionBits; }

// Seconds to virtual time, rounded down to a whole tick.
inline constexpr Time from_seconds(double seconds) {
    return static_cast<Time>(seconds * kPitHz * static_cast<double>(kOneClock));
}

// Whole seconds apart from the rest, so that waits of hours do not overflow; the result
// is the same as microseconds x clocks / 10^6 rounded down.
inline constexpr Time from_microseconds(uint64_t microseconds) {
    const uint64_t seconds = microseconds / 1'000'000;
    const uint64_t rest = microseconds % 1'000'000;
    return seconds * kPitHz * kOneClock + rest * kPitHz * kOneClock / 1'000'000;
}

inline constexpr double to_seconds(Time time) {
    return static_cast<double>(time) / (static_cast<double>(kOneClock) * kPitHz);
}

// A time that never comes: what a device with nothing scheduled reports.
inline constexpr Time kNever = ~Time{0};

// One ISA bus I/O cycle, about 1 microsecond: the cost of every port access.
inline constexpr Time kIoCycle = from_microseconds(1);

}  // namespace retrace::pc
