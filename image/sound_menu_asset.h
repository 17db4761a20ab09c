// sound-menu.txt: the sound option's menu, a fixed text of 8 lines of 23 characters,
// packed for DOS function 09h: LF then CR after each of the first seven lines, then "$".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/image_layout.h"

namespace image {

std::array<uint8_t, retrace::image::kMenuTextSize> read_sound_menu(const std::string& path);

// The fixed menu, its 8 lines joined by LF, with no line end after the last.
std::u32string_view sound_menu_text();

// The menu as the image holds it: the 199 bytes read_sound_menu gives.
std::array<uint8_t, retrace::image::kMenuTextSize> pack_sound_menu();

}  // namespace image
