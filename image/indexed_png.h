// The picture and the font sheet are 8-bit indexed PNG files: one palette index per pixel.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace image {

struct IndexedPng {
    std::vector<uint8_t> pixels;                  // palette indices, row-major, top row first
    std::vector<std::array<uint8_t, 3>> palette;  // the PLTE entries, 8-bit red, green, blue
};

// Reads an 8-bit indexed PNG (colour type 3) of exactly width x height pixels; throws
// ImageError naming the file and what is wrong with it.
IndexedPng read_indexed_png(const std::string& path, uint32_t width, uint32_t height);

}  // namespace image
