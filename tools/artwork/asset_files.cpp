#include "tools/artwork/asset_files.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/artwork/intro_config.h"
#include "tools/artwork/intro_texts.h"
#include "tools/artwork/picture.h"
#include "tools/artwork/png_writer.h"
#include "tools/artwork/scene_palette.h"
#include "tools/artwork/scroll_font.h"
#include "tools/artwork/text_file.h"

namespace retrace::artwork {

namespace {

std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

// The message may only use characters the font can draw.
void check_in_charset(const std::string& text, const std::string& charset) {
    for (char character : text)
        if (charset.find(character) == std::string::npos)
            throw std::logic_error(std::string("the scroll text uses '") + character +
                                   "', which the font lacks");
}

}  // namespace

void write_asset_files(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const Palette palette = make_target_palette();
    write_indexed_png(folder / "picture.png", make_picture(), palette);
    write_indexed_png(folder / "font.png", make_font_sheet(), palette);

    const std::string charset = font_charset();
    const std::string message = scroll_text();
    check_in_charset(message, charset);
    write_text_file(folder / "font-charset.txt", charset + '\n');
    write_text_file(folder / "scroll-text.txt", message + '\n');
    write_text_file(folder / "exit-screen.txt", joined_lines(exit_screen_lines()));
    write_text_file(folder / "sound-menu.txt", joined_lines(sound_menu_lines()));
    write_text_file(folder / "intro.json", intro_config_json());
}

}  // namespace retrace::artwork
