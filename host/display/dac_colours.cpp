#include "host/display/dac_colours.h"

namespace retrace::host {

std::array<uint8_t, 768> palette_rgb8(std::span<const uint8_t, 768> dac) {
    std::array<uint8_t, 768> rgb{};
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = expand_dac_level(dac[i]);
    return rgb;
}

std::array<pc::Rgb, 16> text_colours_rgb8(const std::array<pc::DacColour, 16>& levels) {
    std::array<pc::Rgb, 16> colours{};
    for (size_t attribute = 0; attribute < colours.size(); ++attribute) {
        colours[attribute] = {expand_dac_level(levels[attribute].red),
                              expand_dac_level(levels[attribute].green),
                              expand_dac_level(levels[attribute].blue)};
    }
    return colours;
}

}  // namespace retrace::host
