// The page's editor as a module of its own, loaded when the editor is first opened: an
// image's assets in the forms `image extract` writes them, and the image packed again
// from edited texts by the image tool's own rules, as `image build --assets` packs them.
// The image tool's readers hand back refusals; the module is built with exceptions still,
// for what the JSON library and the standard library throw. The player's module is not.
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "checksum/crc32.h"
#include "image/asset_pack.h"
#include "image/asset_writers.h"
#include "image/font_asset.h"
#include "image/image.h"
#include "image/indexed_png.h"
#include "image/picture_asset.h"
#include "image/showcase.h"
#include "image/utf8_text.h"
#include "model/image_layout.h"

namespace retrace::host::web {
// font-charset.txt of data/, the charset the stored image was packed with (made by the build).
extern const unsigned char kStoredCharset[];
}  // namespace retrace::host::web

namespace {

std::vector<uint8_t> base;
std::string base_name;
std::u32string charset;
retrace::image::AssetContents contents;
std::vector<uint8_t> built;
std::string message;
std::array<int, 4> picture_fields{};

// 0, and the refusal's one line for editor_message.
int refused(const retrace::Refusal& refusal) {
    message = refusal.message;
    return 0;
}

// What the page hands over: the text assets as a JSON object of file names to texts.
retrace::image::TextAssets text_assets(const nlohmann::json& files) {
    const auto text = [&](const char* name) { return files.at(name).get<std::string>(); };
    return {text("intro.json"), text("font-charset.txt"), text("scroll-text.txt"),
            text("exit-screen.txt"), text("sound-menu.txt")};
}

// The assets of the image in base, named `name`, written back.
std::optional<retrace::Refusal> write_back(const char* name) {
    if (const auto problem = retrace::image::check_image(base))
        return retrace::Refusal{retrace::image::describe_problem(name, *problem)};
    retrace::Result<std::u32string> stored = retrace::image::parse_font_charset(
        reinterpret_cast<const char*>(retrace::host::web::kStoredCharset), "font-charset.txt");
    if (!stored) return stored.refusal();
    retrace::Result<retrace::image::AssetContents> written =
        retrace::image::asset_contents(base, *stored, name);
    if (!written) return written.refusal();
    charset = std::move(*stored);
    contents = std::move(*written);
    return std::nullopt;
}

}  // namespace

extern "C" {

// Takes an image (108,944 bytes, checked by the page) to edit: 1 when its assets can be
// written back, otherwise 0 and editor_message says why, in the command line's words.
EMSCRIPTEN_KEEPALIVE int editor_open(const uint8_t* image, const char* name) {
    try {
        base.assign(image, image + retrace::layout::kSize);
        if (const std::optional<retrace::Refusal> refusal = write_back(name)) {
            base.clear();
            return refused(*refusal);
        }
        base_name = name;
        return 1;
    } catch (const std::exception& error) {
        message = error.what();
        base.clear();
        return 0;
    }
}

// The text assets of the image opened, as a JSON object of file names to texts.
EMSCRIPTEN_KEEPALIVE const char* editor_texts() {
    nlohmann::json files = nlohmann::json::object();
    for (const retrace::image::AssetFile& file : contents.texts) files[file.name] = file.contents;
    message = files.dump();
    return message.c_str();
}

// picture.png (0) or font.png (1) of the image opened, before encoding: width, height,
// the address of its palette indices and of its 256 8-bit colours, at the address returned.
EMSCRIPTEN_KEEPALIVE const int* editor_picture(int which) {
    static std::vector<uint8_t> palette;
    const retrace::image::IndexedPicture& picture = which == 0 ? contents.picture : contents.font;
    palette.clear();
    for (const auto& colour : picture.palette)
        palette.insert(palette.end(), colour.begin(), colour.end());
    picture_fields = {static_cast<int>(picture.width), static_cast<int>(picture.height),
                      static_cast<int>(reinterpret_cast<uintptr_t>(picture.pixels.data())),
                      static_cast<int>(reinterpret_cast<uintptr_t>(palette.data()))};
    return picture_fields.data();
}

// What the page's PNG reader found in the IHDR of picture.png (0) or font.png (1), judged
// as `image build` judges the file's header: 1 when it is taken, otherwise 0 and
// editor_message's one line.
EMSCRIPTEN_KEEPALIVE int editor_png_header(int which, int width, int height, int bit_depth,
                                           int colour_type) {
    if (const std::optional<retrace::Refusal> refusal = retrace::image::check_indexed_png_header(
            which == 0 ? "picture.png" : "font.png", static_cast<uint32_t>(width),
            static_cast<uint32_t>(height), bit_depth, colour_type,
            which == 0 ? retrace::image::kPictureWidth : retrace::image::kFontSheetWidth,
            which == 0 ? retrace::image::kPictureHeight : retrace::image::kFontSheetHeight))
        return refused(*refusal);
    return 1;
}

// The palette indices of picture.png (0) or font.png (1), of the size editor_png_header
// took, and its PLTE's entries (3 bytes each), judged by the picture's or the font's rules:
// 1 and they replace the picture or the font that the texts are packed over (and that the
// assets are written back with), or 0 and editor_message's one line.
EMSCRIPTEN_KEEPALIVE int editor_take_png(int which, const uint8_t* pixels, const uint8_t* palette,
                                         int entries) {
    try {
        retrace::image::IndexedPng png;
        const size_t count =
            which == 0 ? size_t{retrace::image::kPictureWidth} * retrace::image::kPictureHeight
                       : size_t{retrace::image::kFontSheetWidth} * retrace::image::kFontSheetHeight;
        png.pixels.assign(pixels, pixels + count);
        for (int i = 0; i < entries && i < 256; ++i)
            png.palette.push_back({palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]});
        if (which == 0) {
            const retrace::Result<retrace::image::PictureAsset> picture =
                retrace::image::picture_asset_of(std::move(png), "picture.png");
            if (!picture) return refused(picture.refusal());
            std::copy(picture->pixels.begin(), picture->pixels.end(),
                      base.begin() + retrace::layout::kPicture);
            std::copy(picture->palette.begin(), picture->palette.end(),
                      base.begin() + retrace::layout::kTargetPalette);
        } else {
            const retrace::Result<std::vector<uint8_t>> font =
                retrace::image::font_asset_of(png, "font.png");
            if (!font) return refused(font.refusal());
            std::copy(font->begin(), font->end(), base.begin() + retrace::layout::kScrollFont);
        }
        retrace::Result<retrace::image::AssetContents> written =
            retrace::image::asset_contents(base, charset, base_name);
        if (!written) return refused(written.refusal());
        contents.picture = std::move(written->picture);
        contents.font = std::move(written->font);
        return 1;
    } catch (const std::exception& error) {
        message = error.what();
        return 0;
    }
}

// Packs the texts (a JSON object of file names to texts) over the picture and font of
// the image opened: 1 and the image at editor_image, or 0 and editor_message's one line
// naming the file, the place and the rule.
EMSCRIPTEN_KEEPALIVE int editor_build(const char* files) {
    try {
        const nlohmann::json parsed = nlohmann::json::parse(files);
        retrace::Result<std::vector<uint8_t>> packed =
            retrace::image::build_image_over(base, text_assets(parsed), "");
        if (!packed) return refused(packed.refusal());
        built = std::move(*packed);
        return 1;
    } catch (const std::exception& error) {
        message = error.what();
        return 0;
    }
}

EMSCRIPTEN_KEEPALIVE const uint8_t* editor_image() { return built.data(); }

EMSCRIPTEN_KEEPALIVE const char* editor_message() { return message.c_str(); }

// The CRC-32 of count bytes at bytes, for the PNG files and the zip archive the editor
// reads and writes (host/web/page/png_file.js, png_reader.js, zip_file.js).
EMSCRIPTEN_KEEPALIVE uint32_t editor_crc32(const uint8_t* bytes, int count) {
    retrace::checksum::Crc32 crc;
    crc.add(bytes, static_cast<uint32_t>(count));
    return crc.value();
}

// The showcase's EffectFlags, ExitOptions and CycleTable, as intro.json writes them.
EMSCRIPTEN_KEEPALIVE const char* editor_showcase() {
    const retrace::image::BuildOptions options = retrace::image::showcase_options();
    nlohmann::json table = nlohmann::json::array();
    for (const retrace::image::CycleEntry& entry : *options.cycle_table) {
        table.push_back({{"byte_count", entry.byte_count},
                         {"entry_offset", entry.entry_offset},
                         {"down", entry.down}});
    }
    message = nlohmann::json{
        {"effect_flags", *options.effect_flags},
        {"exit_options", *options.exit_options},
        {"cycle_table",
         table}}.dump();
    return message.c_str();
}

}  // extern "C"
