// The intro's own tune, data/music.xm, built into the program.
#pragma once

#include <cstdint>
#include <span>

namespace retrace::audio {

std::span<const uint8_t> embedded_music();

}  // namespace retrace::audio
