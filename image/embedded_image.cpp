#include "image/embedded_image.h"

#include <map>
#include <string_view>

#include "image/asset_pack.h"
#include "image/asset_writers.h"
#include "image/image.h"

extern "C" const uint8_t retrace_embedded_image_bytes[];
extern "C" const uint8_t retrace_embedded_image_end[];
extern "C" const char retrace_embedded_charset_bytes[];
extern "C" const char retrace_embedded_charset_end[];

namespace retrace::image {

std::span<const uint8_t> embedded_image() {
    return {retrace_embedded_image_bytes,
            static_cast<size_t>(retrace_embedded_image_end - retrace_embedded_image_bytes)};
}

std::u32string embedded_font_charset() {
    // The packer has read the same file by the same rules, so this cannot be refused.
    const std::string_view text(
        retrace_embedded_charset_bytes,
        static_cast<size_t>(retrace_embedded_charset_end - retrace_embedded_charset_bytes));
    return *parse_font_charset(text, "the embedded font-charset.txt");
}

Result<std::vector<uint8_t>> build_from_embedded_assets(const BuildOptions& options) {
    const std::span<const uint8_t> stored = embedded_image();
    const Result<AssetContents> contents =
        asset_contents(stored, embedded_font_charset(), "the built-in image");
    if (!contents) return contents.refusal();
    std::map<std::string, std::string> texts;
    for (const AssetFile& file : contents->texts) texts[file.name] = file.contents;
    return build_image_over(
        stored,
        {texts.at("intro.json"), texts.at("font-charset.txt"), texts.at("scroll-text.txt"),
         texts.at("exit-screen.txt"), texts.at("sound-menu.txt")},
        "", options);
}

}  // namespace retrace::image
