// The assets, once read, laid out at the offsets of an image with the effects' stored
// state and checked like any image read from a file: the part of packing that reads no
// file, shared by `image build` and by the page's editor.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "image/intro_config.h"
#include "image/picture_asset.h"
#include "model/image_layout.h"

namespace retrace::image {

struct Assets {
    IntroConfig config;
    PictureAsset picture;
    std::vector<uint8_t> font;
    std::vector<uint8_t> scroll_text;
    std::vector<uint8_t> exit_screen;
    std::array<uint8_t, layout::kMenuTextSize> menu_text = {};
};

// The cycle table that packing will lay out (options' over the config's), checked;
// config_name names intro.json in messages. Gives the refusal of the first bad entry.
std::optional<Refusal> check_cycle_tables(const Assets& assets, const BuildOptions& options,
                                          const std::string& config_name);

// The image of the assets; options' values replace the config's. Refused when the result
// fails check_image, which is a fault of the packer.
Result<std::vector<uint8_t>> pack_assets(const Assets& assets, const BuildOptions& options);

// The text assets of an editor: intro.json, font-charset.txt, scroll-text.txt,
// exit-screen.txt and sound-menu.txt by those names, each file's bytes.
struct TextAssets {
    std::string intro_json;
    std::string font_charset;
    std::string scroll_text;
    std::string exit_screen;
    std::string sound_menu;
};

// Packs the text assets over the picture, its palette and the font of `base`, an image
// that passes check_image, as `image build --assets` packs a folder holding these texts
// and base's own picture.png and font.png. Messages name the files as `image build` does
// for a folder named folder_name ("assets/scroll-text.txt: ..."; empty: the bare names),
// with the options `image build` takes (their assets_dir is not read).
Result<std::vector<uint8_t>> build_image_over(std::span<const uint8_t> base,
                                              const TextAssets& texts,
                                              const std::string& folder_name,
                                              const BuildOptions& options = {});

}  // namespace retrace::image
