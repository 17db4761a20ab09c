#include "image/picture_asset.h"

#include "model/dac_level.h"

namespace retrace::image {

namespace {

constexpr uint32_t kWidth = kPictureWidth;
// The scroller's band, rows 152 to 180, runs over this black stretch of the picture.
constexpr uint32_t kFirstBlackRow = 149;
constexpr uint32_t kLastBlackRow = 182;

}  // namespace

Result<PictureAsset> picture_asset_of(IndexedPng png, const std::string& name) {
    PictureAsset picture;
    for (size_t entry = 0; entry < png.palette.size() && entry < 256; ++entry) {
        for (size_t component = 0; component < 3; ++component) {
            picture.palette[entry * 3 + component] =
                retrace::dac_level_of(png.palette[entry][component]);
        }
    }
    if (picture.palette[0] != 0 || picture.palette[1] != 0 || picture.palette[2] != 0) {
        const auto& entry = png.palette[0];
        return Refusal{name + ": palette entry 0 is (" + std::to_string(entry[0]) + ", " +
                       std::to_string(entry[1]) + ", " + std::to_string(entry[2]) +
                       "); it must be black, below 4 in every component"};
    }

    for (uint32_t y = kFirstBlackRow; y <= kLastBlackRow; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint8_t index = png.pixels[y * kWidth + x];
            if (index != 0) {
                return Refusal{
                    name + ": pixel " + std::to_string(x) + "," + std::to_string(y) + " is index " +
                    std::to_string(index) +
                    "; rows 149 to 182 must be all index 0, the black band of the scroller"};
            }
        }
    }
    picture.pixels = std::move(png.pixels);
    return picture;
}

}  // namespace retrace::image
