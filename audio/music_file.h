// A music file read whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "refusal/refusal.h"

namespace retrace::audio {

// The bytes of a music file; refused, naming the file, when it cannot be read.
Result<std::vector<uint8_t>> read_music_file(const std::string& path);

}  // namespace retrace::audio
