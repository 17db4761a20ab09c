// PNG files of what the display shows: 8-bit indexed pictures with their palette, and
// plain RGB pictures, written as every output is (output/output_file.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "refusal/refusal.h"

namespace retrace::host {

// width x height palette indices, row-major; the palette is 256 entries of red, green,
// blue at 8 bits. Nothing when written, else the refusal ("cannot write PATH: REASON").
std::optional<Refusal> write_indexed_png(const std::string& path, uint32_t width, uint32_t height,
                                         std::span<const uint8_t> pixels,
                                         std::span<const uint8_t, 768> palette);

// width x height pixels of red, green, blue at 8 bits, row-major.
std::optional<Refusal> write_rgb_png(const std::string& path, uint32_t width, uint32_t height,
                                     std::span<const uint8_t> rgb);

}  // namespace retrace::host
