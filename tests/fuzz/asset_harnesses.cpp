// The asset readers of `retrace image build` and the console font reader, each on the
// bytes of its file: a value and a refusal are both answers.
#include <string_view>

#include "host/display/psf_font.h"
#include "image/embedded_image.h"
#include "image/exit_screen_asset.h"
#include "image/font_asset.h"
#include "image/image.h"
#include "image/intro_config.h"
#include "image/picture_asset.h"
#include "image/scroll_text_asset.h"
#include "image/sound_menu_asset.h"
#include "tests/fuzz/harnesses.h"

namespace retrace::fuzz {

namespace {

std::string_view text_of(std::span<const uint8_t> input) {
    return {reinterpret_cast<const char*>(input.data()), input.size()};
}

}  // namespace

// The picture and the font sheet: the same decoder, each with its own size and rules.
void read_indexed_png(std::span<const uint8_t> input) {
    const std::string_view bytes = text_of(input);
    (void)image::parse_picture_asset(bytes, "picture.png");
    (void)image::parse_font_asset(bytes, "font.png");
}

// Every UTF-8 text asset on the same bytes: a seed that is one of them is noise to the
// others, and a mutation that breaks one may be what another has not yet seen.
void read_text_assets(std::span<const uint8_t> input) {
    const std::string_view text = text_of(input);
    (void)image::parse_font_charset(text, "font-charset.txt");
    (void)image::parse_scroll_text(text, "scroll-text.txt", image::embedded_font_charset());
    (void)image::parse_exit_screen(text, "exit-screen.txt");
    (void)image::parse_sound_menu(text, "sound-menu.txt");
}

void read_intro_json(std::span<const uint8_t> input) {
    (void)image::parse_intro_config(text_of(input), "intro.json");
}

void read_console_font(std::span<const uint8_t> input) {
    // A refusal is the answer to a bad font; anything thrown is a finding.
    (void)host::parse_psf_font(input, "font.psf");
}

}  // namespace retrace::fuzz
