#include "pc/vga/attribute_controller.h"

namespace retrace::pc {

std::array<DacColour, 16> text_colour_levels(std::span<const uint8_t, 768> dac) {
    std::array<DacColour, 16> colours{};
    for (size_t attribute = 0; attribute < colours.size(); ++attribute) {
        const size_t entry = kTextPaletteRegisters[attribute] * size_t{3};
        colours[attribute] = {dac[entry], dac[entry + 1], dac[entry + 2]};
    }
    return colours;
}

}  // namespace retrace::pc
