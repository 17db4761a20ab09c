// The DAC's six-bit levels as the 8-bit colours of a picture file.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "model/dac_level.h"
#include "pc/vga/attribute_controller.h"
#include "pc/vga/text_renderer.h"

namespace retrace::host {

// All 256 DAC entries as 8-bit red, green, blue.
std::array<uint8_t, 768> palette_rgb8(std::span<const uint8_t, 768> dac);

// The 16 text attribute colours, from the DAC levels the attribute controller picks.
std::array<pc::Rgb, 16> text_colours_rgb8(const std::array<pc::DacColour, 16>& levels);

}  // namespace retrace::host
