// Packing: the assets of a data/ folder read and packed (image/asset_pack).
#include <filesystem>

#include "image/asset_pack.h"
#include "image/exit_screen_asset.h"
#include "image/font_asset.h"
#include "image/image.h"
#include "image/intro_config.h"
#include "image/picture_asset.h"
#include "image/scroll_text_asset.h"
#include "image/sound_menu_asset.h"

namespace retrace::image {

Result<std::vector<uint8_t>> build_image(const BuildOptions& options) {
    const std::filesystem::path folder =
        options.assets_dir.empty() ? RETRACE_DATA_DIR : options.assets_dir;
    const auto asset = [&](const char* name) { return (folder / name).string(); };

    // The files in this order: the first refused is the one told.
    Assets assets;
    Result<IntroConfig> config = read_intro_config(asset("intro.json"));
    if (!config) return config.refusal();
    assets.config = std::move(*config);
    if (auto refusal = check_cycle_tables(assets, options, asset("intro.json")))
        return *std::move(refusal);
    const Result<PackedMenu> menu = read_sound_menu(asset("sound-menu.txt"));
    if (!menu) return menu.refusal();
    assets.menu_text = *menu;
    Result<PictureAsset> picture = read_picture_asset(asset("picture.png"));
    if (!picture) return picture.refusal();
    assets.picture = std::move(*picture);
    Result<std::vector<uint8_t>> exit_screen = read_exit_screen(asset("exit-screen.txt"));
    if (!exit_screen) return exit_screen.refusal();
    assets.exit_screen = std::move(*exit_screen);
    const Result<std::u32string> charset = read_font_charset(asset("font-charset.txt"));
    if (!charset) return charset.refusal();
    Result<std::vector<uint8_t>> scroll_text = read_scroll_text(asset("scroll-text.txt"), *charset);
    if (!scroll_text) return scroll_text.refusal();
    assets.scroll_text = std::move(*scroll_text);
    Result<std::vector<uint8_t>> font = read_font_asset(asset("font.png"));
    if (!font) return font.refusal();
    assets.font = std::move(*font);

    return pack_assets(assets, options);
}

}  // namespace retrace::image
