#include "audio/music_player.h"
#include "host/run/music_library.h"

namespace retrace::host {

std::optional<Refusal> check_module_header(std::span<const uint8_t> module,
                                           const std::string& name) {
    return audio::check_music_header(module, name);
}

Result<std::unique_ptr<audio::Music>> open_module(std::span<const uint8_t> module,
                                                  const std::string& name) {
    Result<audio::MusicPlayer> player = audio::MusicPlayer::open(module, name);
    if (!player) return player.refusal();
    return std::unique_ptr<audio::Music>(std::make_unique<audio::MusicPlayer>(std::move(*player)));
}

}  // namespace retrace::host
