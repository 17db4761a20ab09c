// picture.png and font.png read from their files: decoded by libpng, then judged by the
// picture's and the font's rules, which the page's editor applies to its own decoding.
#include "image/font_asset.h"
#include "image/picture_asset.h"

namespace retrace::image {

Result<PictureAsset> read_picture_asset(const std::string& path) {
    const Result<std::string> bytes = read_input_file(path, kAssetPngFile);
    if (!bytes) return bytes.refusal();
    return parse_picture_asset(*bytes, path);
}

Result<PictureAsset> parse_picture_asset(std::string_view bytes, const std::string& name) {
    Result<IndexedPng> png = decode_indexed_png(bytes, name, kPictureWidth, kPictureHeight);
    if (!png) return png.refusal();
    return picture_asset_of(std::move(*png), name);
}

Result<std::vector<uint8_t>> read_font_asset(const std::string& path) {
    const Result<std::string> bytes = read_input_file(path, kAssetPngFile);
    if (!bytes) return bytes.refusal();
    return parse_font_asset(*bytes, path);
}

Result<std::vector<uint8_t>> parse_font_asset(std::string_view bytes, const std::string& name) {
    const Result<IndexedPng> sheet =
        decode_indexed_png(bytes, name, kFontSheetWidth, kFontSheetHeight);
    if (!sheet) return sheet.refusal();
    return font_asset_of(*sheet, name);
}

}  // namespace retrace::image
