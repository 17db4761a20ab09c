#include "audio/music_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace retrace::audio {
namespace {

// Far above any module, and small enough to read whole.
constexpr size_t kLargestMusicFile = 64 << 20;

}  // namespace

Result<std::vector<uint8_t>> read_music_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Refusal{"cannot read the music file " + path + ": " + std::strerror(errno)};
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status))
        return Refusal{"the music file " + path + " is a folder"};
    if (std::filesystem::is_regular_file(status)) {
        const uintmax_t size = std::filesystem::file_size(path, error);
        if (!error && size > kLargestMusicFile) {
            return Refusal{"the music file " + path + " is " + std::to_string(size) +
                           " bytes, larger than 64 MiB"};
        }
    }
    // A pipe or a device has no size to check first: reading stops one chunk past the limit.
    std::vector<uint8_t> bytes;
    char chunk[1 << 16];
    while (in) {
        in.read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > kLargestMusicFile)
            return Refusal{"the music file " + path + " is larger than 64 MiB"};
    }
    if (in.bad()) return Refusal{"cannot read the music file " + path};
    return bytes;
}

}  // namespace retrace::audio
