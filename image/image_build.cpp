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

std::vector<uint8_t> build_image(const BuildOptions& options) {
    const std::filesystem::path folder =
        options.assets_dir.empty() ? RETRACE_DATA_DIR : options.assets_dir;
    const auto asset = [&](const char* name) { return (folder / name).string(); };

    Assets assets;
    assets.config = read_intro_config(asset("intro.json"));
    check_cycle_tables(assets, options, asset("intro.json"));
    assets.menu_text = read_sound_menu(asset("sound-menu.txt"));
    assets.picture = read_picture_asset(asset("picture.png"));
    assets.exit_screen = read_exit_screen(asset("exit-screen.txt"));
    assets.scroll_text =
        read_scroll_text(asset("scroll-text.txt"), read_font_charset(asset("font-charset.txt")));
    assets.font = read_font_asset(asset("font.png"));

    return pack_assets(assets, options);
}

}  // namespace retrace::image
