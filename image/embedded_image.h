// The intro image built into the program: the stored configuration and assets.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/image.h"

namespace retrace::image {

std::span<const uint8_t> embedded_image();

// The charset of the data/ folder that the embedded image was packed from
// (font-charset.txt): the image holds glyph indices only, and this turns them back into
// characters.
std::u32string embedded_font_charset();

// Packs an image as build_image does, from the embedded image's own assets in place of a
// folder's (options.assets_dir is not read), so that a program installed without the
// source tree's data/ builds just as one in it. Refused as build_image refuses.
Result<std::vector<uint8_t>> build_from_embedded_assets(const BuildOptions& options);

}  // namespace retrace::image
