// The colours the VGA BIOS loads into the DAC at a mode set, as six-bit levels.
#pragma once

#include <array>
#include <cstdint>

namespace retrace::pc {

// Mode 13h's 256 colours: 00h-0Fh the 16 standard colours; 10h-1Fh 16 greys from black
// to white; 20h-F7h nine hue rings of 24 colours (blue, magenta, red, yellow, green,
// cyan and back towards blue), at three intensities (full, dim, dark) each in three
// saturations (none of the other components, some, more); F8h-FFh black.
std::array<uint8_t, 768> default_graphics_palette();

// The 64 colours of the text modes, EGA-compatible: entry bits 0-2 add blue, green and
// red at two thirds (42), bits 3-5 add them at one third (21). The attribute controller
// picks the 16 text colours out of these.
std::array<uint8_t, 192> text_mode_palette();

}  // namespace retrace::pc
