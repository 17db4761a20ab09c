// The header's rules of decode_indexed_png, apart from libpng: the page's editor, which
// reads a PNG with the browser's own inflater, judges the header by them too.
#include "image/indexed_png.h"

namespace retrace::image {

namespace {

// The colour types of the PNG format's IHDR.
const char* colour_type_name(int colour_type) {
    switch (colour_type) {
        case 0: return "greyscale";
        case 2: return "RGB";
        case 4: return "greyscale with alpha";
        case 6: return "RGBA";
        default: return "indexed";
    }
}

constexpr int kIndexedColour = 3;

}  // namespace

std::optional<Refusal> check_indexed_png_header(const std::string& name, uint32_t found_width,
                                                uint32_t found_height, int bit_depth,
                                                int colour_type, uint32_t width, uint32_t height) {
    if (found_width != width || found_height != height) {
        return Refusal{name + ": " + std::to_string(found_width) + " x " +
                       std::to_string(found_height) + " pixels; it must be " +
                       std::to_string(width) + " x " + std::to_string(height)};
    }
    if (colour_type != kIndexedColour) {
        return Refusal{name + ": " + colour_type_name(colour_type) +
                       " pixels; it must be an 8-bit indexed PNG (colour type 3)"};
    }
    if (bit_depth != 8) {
        return Refusal{name + ": " + std::to_string(bit_depth) +
                       "-bit indexed pixels; it must be an 8-bit indexed PNG (colour type 3)"};
    }
    return std::nullopt;
}

}  // namespace retrace::image
