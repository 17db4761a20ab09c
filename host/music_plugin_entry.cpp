// The music plugin's one exported symbol (host/music_plugin.h); everything else in
// retrace-music.so is hidden, the player and libopenmpt's interface included.
#include <exception>

#include "audio/music_player.h"
#include "host/music_plugin.h"

extern "C" __attribute__((visibility("default"))) bool retrace_music_open(
    const host::MusicPluginCall& call) {
    if (call.interface_version != host::kMusicPluginInterface) {
        *call.failure = "the music plugin comes from another build of retrace";
        return false;
    }
    try {
        const std::span<const uint8_t> module(call.module, call.module_size);
        if (call.music == nullptr) {
            audio::check_music_header(module, *call.name);
        } else {
            *call.music = std::make_unique<audio::MusicPlayer>(module, *call.name);
        }
        return true;
    } catch (const std::exception& error) {
        *call.failure = error.what();
        return false;
    }
}
