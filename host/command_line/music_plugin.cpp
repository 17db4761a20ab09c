// host/run/music_library.h in the program: libopenmpt's player from the music plugin
// (host/command_line/plugin_file), loaded at the first call.
#include "host/plugin/music_plugin.h"

#include "host/command_line/plugin_file.h"
#include "host/run/music_library.h"

namespace retrace::host {
namespace {

// Loaded at the first call, once: a plugin that cannot be loaded is tried again at the
// next, and says so again.
MusicPluginEntry plugin_entry() {
    static MusicPluginEntry entry = nullptr;
    if (entry != nullptr) return entry;
    const Result<void*> loaded = load_plugin_entry(
        {kMusicPluginFile, kMusicPluginEntry, kMusicPluginInterfaceSymbol, kMusicPluginInterface},
        "music player");
    if (!loaded) throw audio::MusicError(loaded.refusal().message);
    entry = reinterpret_cast<MusicPluginEntry>(*loaded);
    return entry;
}

void call_plugin(std::span<const uint8_t> module, const std::string& name, audio::Music** music) {
    MusicPluginCall call;
    call.module = module.data();
    call.module_size = module.size();
    call.name = name.c_str();
    call.music = music;
    if (!plugin_entry()(call)) throw audio::MusicError(call.failure);
}

}  // namespace

void check_module_header(std::span<const uint8_t> module, const std::string& name) {
    call_plugin(module, name, nullptr);
}

std::unique_ptr<audio::Music> open_module(std::span<const uint8_t> module,
                                          const std::string& name) {
    audio::Music* music = nullptr;
    call_plugin(module, name, &music);
    return std::unique_ptr<audio::Music>(music);
}

}  // namespace retrace::host
