// picture.png and font.png read from their files: decoded by libpng, then judged by the
// picture's and the font's rules, which the page's editor applies to its own decoding.
#include "image/font_asset.h"
#include "image/picture_asset.h"

namespace retrace::image {

PictureAsset read_picture_asset(const std::string& path) {
    return parse_picture_asset(read_input_file(path, kAssetPngFile), path);
}

PictureAsset parse_picture_asset(std::string_view bytes, const std::string& name) {
    return picture_asset_of(decode_indexed_png(bytes, name, kPictureWidth, kPictureHeight), name);
}

std::vector<uint8_t> read_font_asset(const std::string& path) {
    return parse_font_asset(read_input_file(path, kAssetPngFile), path);
}

std::vector<uint8_t> parse_font_asset(std::string_view bytes, const std::string& name) {
    return font_asset_of(decode_indexed_png(bytes, name, kFontSheetWidth, kFontSheetHeight), name);
}

}  // namespace retrace::image
