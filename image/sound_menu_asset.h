// sound-menu.txt: the sound option's menu, a fixed text of 8 lines of 23 characters,
// packed for DOS function 09h: LF then CR after each of the first seven lines, then "$".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "runner/image_layout.h"

namespace image {

std::array<uint8_t, retrace::image::kMenuTextSize> read_sound_menu(const std::string& path);

}  // namespace image
