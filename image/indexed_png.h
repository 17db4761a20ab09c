// The picture and the font sheet are 8-bit indexed PNG files: one palette index per pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/input_file.h"
#include "image/png_codec.h"

namespace retrace::image {

// The asset pictures are at most 64,000 pixels: a file far larger holds nothing they need.
inline constexpr InputLimit kAssetPngFile{1 << 20, "an asset PNG file"};

// Reads an 8-bit indexed PNG (colour type 3) of exactly width x height pixels, or refuses
// naming the file and what is wrong with it.
Result<IndexedPng> read_indexed_png(const std::string& path, uint32_t width, uint32_t height);

// What the IHDR chunk tells, judged against the size asked for: the refusal naming the
// file when the pixels are not width x height, not indexed (colour type 3) or not 8-bit.
// decode_indexed_png's judgement (image/png_codec.h), and the page's for a PNG its own
// reader took apart.
std::optional<Refusal> check_indexed_png_header(const std::string& name, uint32_t found_width,
                                                uint32_t found_height, int bit_depth,
                                                int colour_type, uint32_t width, uint32_t height);

}  // namespace retrace::image
