// The music plugin's two exported symbols, its interface version and its entry
// (host/plugin/music_plugin.h); everything else in retrace-music.so is hidden, the player and
// libopenmpt's interface included.
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include "audio/music_player.h"
#include "host/plugin/music_plugin.h"

namespace {

bool fail(retrace::host::MusicPluginCall& call, const char* why) {
    std::snprintf(call.failure, sizeof call.failure, "%s", why);
    return false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const uint32_t retrace_music_interface =
    retrace::host::kMusicPluginInterface;

extern "C" __attribute__((visibility("default"))) bool retrace_music_open(
    retrace::host::MusicPluginCall& call) {
    if (call.interface_version != retrace::host::kMusicPluginInterface)
        return fail(call, "the music plugin comes from another build of retrace");
    // Nothing thrown may cross into the program, not even running out of memory.
    try {
        const std::span<const uint8_t> module(call.module, call.module_size);
        if (call.music == nullptr) {
            const std::optional<retrace::Refusal> refusal =
                retrace::audio::check_music_header(module, call.name);
            return refusal ? fail(call, refusal->message.c_str()) : true;
        }
        retrace::Result<retrace::audio::MusicPlayer> player =
            retrace::audio::MusicPlayer::open(module, call.name);
        if (!player) return fail(call, player.refusal().message.c_str());
        *call.music = new retrace::audio::MusicPlayer(std::move(*player));
        return true;
    } catch (const std::exception& error) {
        return fail(call, error.what());
    }
}
