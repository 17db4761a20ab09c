// The attribute controller's palette registers, as the BIOS sets them for the text
// modes: attribute colour i shows DAC entry kTextPaletteRegisters[i]. Port 3C0h is not
// modelled, so they keep these values.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace retrace::pc {

inline constexpr std::array<uint8_t, 16> kTextPaletteRegisters{
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Six-bit levels of one DAC entry.
struct DacColour {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const DacColour&) const = default;
};

// The 16 attribute colours of the text modes as the DAC now holds them.
std::array<DacColour, 16> text_colour_levels(std::span<const uint8_t, 768> dac);

}  // namespace retrace::pc
