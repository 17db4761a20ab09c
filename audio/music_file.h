// A music file read whole, and the error of music that cannot be read or played.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace retrace::audio {

struct MusicError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bytes of a music file; throws MusicError, naming the file, when it cannot be read.
std::vector<uint8_t> read_music_file(const std::string& path);

}  // namespace retrace::audio
