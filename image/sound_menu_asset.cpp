#include "image/sound_menu_asset.h"

#include <algorithm>
#include <string_view>

#include "charset/cp437.h"
#include "image/utf8_text.h"

namespace retrace::image {

namespace {

// The menu the intro prints; its keys "1" to "4" choose the lines in this order.
constexpr std::u32string_view kMenu =
    U"┌─────────────────────┐\n"
    U"│ SoundBlaster Option │\n"
    U"├─────────────────────┤\n"
    U"│ 1. SB 220h IRQ 7 ** │\n"
    U"│ 2. SB 220h IRQ 5    │\n"
    U"│ 3. SB 220h IRQ 2    │\n"
    U"│ 4. I Dont Have SB   │\n"
    U"└─────────────────────┘";

static_assert(kSoundMenuFile.bytes >= 16 * (kMenu.size() * 3 + 1));

}  // namespace

std::u32string_view sound_menu_text() { return kMenu; }

PackedMenu pack_sound_menu() {
    PackedMenu packed{};
    size_t out = 0;
    for (const char32_t character : kMenu) {
        if (character == U'\n') {
            // DOS moves down with LF and back to the left edge with CR, in that order.
            packed[out++] = 0x0A;
            packed[out++] = 0x0D;
        } else {
            packed[out++] = charset::unicode_to_cp437(character)
                                .value();  // the fixed text is all in code page 437
        }
    }
    packed[out] = '$';
    return packed;
}

Result<PackedMenu> read_sound_menu(const std::string& path) {
    const Result<std::string> bytes = read_input_file(path, kSoundMenuFile);
    if (!bytes) return bytes.refusal();
    return parse_sound_menu(*bytes, path);
}

Result<PackedMenu> parse_sound_menu(std::string_view bytes, const std::string& name) {
    Result<std::u32string> decoded = decode_utf8(bytes, name);
    if (!decoded) return decoded.refusal();
    std::u32string text = std::move(*decoded);
    if (!text.empty() && text.back() == U'\n') text.pop_back();

    const size_t common = std::min(text.size(), kMenu.size());
    size_t i = 0;
    while (i < common && text[i] == kMenu[i]) ++i;
    if (i < common) {
        return Refusal{name + ": " + text_position(text, i) + ": " + quote_character(text[i]) +
                       " where the menu has " + quote_character(kMenu[i]) +
                       "; the sound menu text is fixed"};
    }
    if (text.size() < kMenu.size()) {
        return Refusal{name + ": ends early, at " + text_position(kMenu, i) +
                       " of the menu; the sound menu text "
                       "is fixed"};
    }
    if (text.size() > kMenu.size()) {
        return Refusal{name + ": " + text_position(text, i) + ": " + quote_character(text[i]) +
                       " after the end of the menu; the sound menu text is fixed"};
    }
    return pack_sound_menu();
}

}  // namespace retrace::image
