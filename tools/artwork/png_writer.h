// Writes an indexed picture as an 8-bit palette PNG.
#pragma once

#include <filesystem>

#include "tools/artwork/indexed_image.h"
#include "tools/artwork/palette.h"

namespace retrace::artwork {

// The PLTE holds all 256 entries, each level v written as the 8-bit value
// (v << 2) | (v >> 4), so that value >> 2 gives v back. No time chunk is written: the
// same picture always gives the same bytes. Throws std::runtime_error on failure.
void write_indexed_png(const std::filesystem::path& path, const IndexedImage& image,
                       const Palette& palette);

}  // namespace retrace::artwork
