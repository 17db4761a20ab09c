// The PNG files, through libpng: the indexed asset pictures decoded and encoded, and RGB
// pictures encoded. Linked in everywhere but in the program itself, which reaches libpng
// through its plugin (host/plugin/png_plugin.h) only when a picture is read or written,
// so that a run that makes none maps neither libpng nor what it brings.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refusal/refusal.h"

namespace retrace::image {

struct IndexedPng {
    std::vector<uint8_t> pixels;                  // palette indices, row-major, top row first
    std::vector<std::array<uint8_t, 3>> palette;  // the PLTE entries, 8-bit red, green, blue
};

// An 8-bit indexed PNG (colour type 3) of exactly width x height pixels from the file's
// bytes, or the refusal naming the file (`name`) and what is wrong with it.
Result<IndexedPng> decode_indexed_png(std::string_view bytes, const std::string& name,
                                      uint32_t width, uint32_t height);

// The bytes of an 8-bit indexed PNG of width x height pixels, with palette as its PLTE
// (1 to 256 entries) and no other chunk: no time, no text, so the same picture always
// gives the same bytes. tools/artwork writes data/'s PNG files with the same calls, so
// the assets written back from the stored image are data/'s own files, byte for byte.
// Throws std::invalid_argument for pixels or a palette of the wrong size, a caller's
// fault; refuses with libpng's reason when libpng fails.
Result<std::string> encode_indexed_png(uint32_t width, uint32_t height,
                                       std::span<const uint8_t> pixels,
                                       std::span<const std::array<uint8_t, 3>> palette);

// The bytes of an RGB PNG of width x height pixels of red, green, blue at 8 bits,
// row-major (rgb holds exactly that many, or std::invalid_argument is thrown); refuses
// with libpng's reason.
Result<std::string> encode_rgb_png(uint32_t width, uint32_t height, std::span<const uint8_t> rgb);

}  // namespace retrace::image
