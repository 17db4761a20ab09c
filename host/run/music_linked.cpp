#include "audio/music_player.h"
#include "host/run/music_library.h"

namespace retrace::host {

void check_module_header(std::span<const uint8_t> module, const std::string& name) {
    audio::check_music_header(module, name);
}

std::unique_ptr<audio::Music> open_module(std::span<const uint8_t> module,
                                          const std::string& name) {
    return std::make_unique<audio::MusicPlayer>(module, name);
}

}  // namespace retrace::host
