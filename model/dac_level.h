// The DAC's six-bit levels beside the 8-bit components of picture files and screens.
#pragma once

#include <cstdint>

namespace retrace {

// Level 0 to 63 to 0 to 255, the top bits repeated below so that 63 becomes 255 and
// the component shifted right by two gives the level back.
constexpr uint8_t expand_dac_level(uint8_t level) {
    level &= 0x3F;
    return static_cast<uint8_t>((level << 2) | (level >> 4));
}

// An 8-bit component to the level it shows on the DAC: its top six bits.
constexpr uint8_t dac_level_of(uint8_t component) { return static_cast<uint8_t>(component >> 2); }

}  // namespace retrace
