// The asset files of an image, written back in the forms that build_image reads: the
// other way of the asset readers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refusal/refusal.h"

namespace retrace::image {

struct AssetFile {
    std::string name;      // "picture.png", ...
    std::string contents;  // the file's bytes
};

// An asset picture before it is encoded as an 8-bit indexed PNG (image/indexed_png).
struct IndexedPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;                  // palette indices, row-major
    std::vector<std::array<uint8_t, 3>> palette;  // 8-bit red, green, blue
};

// What the asset files of an image hold: picture.png and font.png as their pictures, the
// text files (font-charset.txt, scroll-text.txt, exit-screen.txt, sound-menu.txt and
// intro.json, in that order) as their bytes. The rules and refusals are write_back_assets'.
struct AssetContents {
    IndexedPicture picture;
    IndexedPicture font;
    std::vector<AssetFile> texts;
};

Result<AssetContents> asset_contents(std::span<const uint8_t> image, std::u32string_view charset,
                                     const std::string& image_name);

// picture.png, font.png, font-charset.txt, scroll-text.txt, exit-screen.txt,
// sound-menu.txt and intro.json, in that order. charset names the character of each
// glyph. The image must pass check_image. Refuses
// "IMAGE_NAME: FIELD at OFFSETh is FOUND; RULE" for the first byte that the files cannot
// carry, the rule naming the file and what it holds.
Result<std::vector<AssetFile>> write_back_assets(std::span<const uint8_t> image,
                                                 std::u32string_view charset,
                                                 const std::string& image_name);

}  // namespace retrace::image
