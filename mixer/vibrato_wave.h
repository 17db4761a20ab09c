// The instrument vibrato's waves as FastTracker 2 modules have them, in integers, for
// the XM player and the song player alike.
#pragma once

#include <cstdint>

namespace retrace::mixer {

// A quarter of the sine, 64 at its peak.
inline constexpr int8_t kQuarterSine[65] = {
    0,  2,  3,  5,  6,  8,  9,  11, 12, 14, 16, 17, 19, 20, 22, 23, 24, 26, 27, 29, 30, 32,
    33, 34, 36, 37, 38, 39, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
    56, 57, 58, 59, 59, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63, 64, 64, 64, 64, 64, 64};

// The wave of `type` (0 sine, 1 square, 2 ramp down, 3 ramp up) at `position` of 256,
// from -64 to 64; the sine starts downwards in period, that is upwards in pitch.
inline int vibrato_wave(uint8_t type, uint8_t position) {
    switch (type) {
        case 1: return position > 127 ? 64 : -64;
        case 2: return (((position >> 1) + 64) & 127) - 64;
        case 3: return ((64 - (position >> 1)) & 127) - 64;
        default: {
            const int quarter = position & 63;
            const int value = (position & 64) ? kQuarterSine[64 - quarter] : kQuarterSine[quarter];
            return position < 128 ? -value : value;
        }
    }
}

}  // namespace retrace::mixer
