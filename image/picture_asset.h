// picture.png: the Picture's pixels, and in its PLTE the TargetPalette.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/indexed_png.h"
#include "model/image_layout.h"

namespace retrace::image {

struct PictureAsset {
    std::vector<uint8_t> pixels;                             // 320 x 200 palette indices
    std::array<uint8_t, layout::kPaletteSize> palette = {};  // DAC levels 0 to 63
};

inline constexpr uint32_t kPictureWidth = 320;
inline constexpr uint32_t kPictureHeight = 200;

Result<PictureAsset> read_picture_asset(const std::string& path);

// The same from the file's bytes; name stands for the file in messages.
Result<PictureAsset> parse_picture_asset(std::string_view bytes, const std::string& name);

// The same from the PNG's pixels and palette, kPictureWidth x kPictureHeight, by the
// picture's own rules: entry 0 black, the scroller's band all index 0.
Result<PictureAsset> picture_asset_of(IndexedPng png, const std::string& name);

}  // namespace retrace::image
