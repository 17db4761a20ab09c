// A palette as the DAC takes it: 256 entries of red, green and blue levels 0 to 63.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace retrace::artwork {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

inline constexpr int kPaletteSize = 256;
inline constexpr int kMaxLevel = 63;

using Palette = std::array<Rgb, kPaletteSize>;

// The colour a fraction t (0 to 1) of the way from a to b, rounded to whole levels.
Rgb mix(Rgb a, Rgb b, double t);

// Fills entries first to first + count - 1 with a ramp through the stops, which lie
// evenly along it, the first and the last at its ends.
void fill_ramp(Palette& palette, int first, int count, std::initializer_list<Rgb> stops);

}  // namespace retrace::artwork
