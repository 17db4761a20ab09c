// sound-menu.txt: the sound option's menu, a fixed text of 8 lines of 23 characters,
// packed for DOS function 09h: LF then CR after each of the first seven lines, then "$".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/input_file.h"
#include "model/image_layout.h"

namespace retrace::image {

// Far above the 560 bytes the menu can be (184 characters of up to 3 bytes, 8 line ends).
inline constexpr InputLimit kSoundMenuFile{16 << 10, "a sound menu file"};

// The menu as the image holds it (pack_sound_menu), once the file is found to hold it.
using PackedMenu = std::array<uint8_t, layout::kMenuTextSize>;

Result<PackedMenu> read_sound_menu(const std::string& path);

// The same rule for the file's bytes; name stands for the file in messages.
Result<PackedMenu> parse_sound_menu(std::string_view bytes, const std::string& name);

// The fixed menu, its 8 lines joined by LF, with no line end after the last.
std::u32string_view sound_menu_text();

// The menu as the image holds it: the 199 bytes read_sound_menu gives.
PackedMenu pack_sound_menu();

}  // namespace retrace::image
