// The picture and the font sheet are 8-bit indexed PNG files: one palette index per pixel.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/input_file.h"

namespace retrace::image {

struct IndexedPng {
    std::vector<uint8_t> pixels;                  // palette indices, row-major, top row first
    std::vector<std::array<uint8_t, 3>> palette;  // the PLTE entries, 8-bit red, green, blue
};

// The asset pictures are at most 64,000 pixels: a file far larger holds nothing they need.
inline constexpr InputLimit kAssetPngFile{1 << 20, "an asset PNG file"};

// Reads an 8-bit indexed PNG (colour type 3) of exactly width x height pixels; throws
// ImageError naming the file and what is wrong with it.
IndexedPng read_indexed_png(const std::string& path, uint32_t width, uint32_t height);

// The same from the file's bytes; name stands for the file in messages.
IndexedPng decode_indexed_png(std::string_view bytes, const std::string& name, uint32_t width,
                              uint32_t height);

// What the IHDR chunk tells, judged against the size asked for: throws ImageError naming
// the file when the pixels are not width x height, not indexed (colour type 3) or not 8-bit.
// decode_indexed_png's judgement, and the page's for a PNG its own reader took apart.
void check_indexed_png_header(const std::string& name, uint32_t found_width, uint32_t found_height,
                              int bit_depth, int colour_type, uint32_t width, uint32_t height);

// The bytes of an 8-bit indexed PNG of width x height pixels, with palette as its PLTE
// (1 to 256 entries) and no other chunk: no time, no text, so the same picture always
// gives the same bytes. tools/artwork writes data/'s PNG files with the same calls, so
// the assets written back from the stored image are data/'s own files, byte for byte.
std::string encode_indexed_png(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                               std::span<const std::array<uint8_t, 3>> palette);

}  // namespace retrace::image
