// host/music_library.h in the program: libopenmpt's player from the music plugin beside
// the program, loaded at the first call. It is looked for only there, by the program's
// own path, never through the library search path or the environment.
#include "host/music_plugin.h"

#include "host/music_library.h"
#include "host/plugin_loader.h"

namespace host {
namespace {

// Loaded at the first call, once: a plugin that cannot be loaded is tried again at the
// next, and says so again.
MusicPluginEntry plugin_entry() {
    static MusicPluginEntry entry = nullptr;
    if (entry != nullptr) return entry;
    const OpenedPlugin plugin = open_plugin(
        {kMusicPluginFile, kMusicPluginEntry, kMusicPluginInterfaceSymbol, kMusicPluginInterface});
    switch (plugin.problem) {
        case OpenedPlugin::Problem::none: break;
        case OpenedPlugin::Problem::missing:
            throw audio::MusicError("this installation has no music player (" +
                                    plugin.path.string() + " is missing)");
        case OpenedPlugin::Problem::unloadable:
            throw audio::MusicError("the music player cannot be loaded (" + plugin.reason + ")");
        case OpenedPlugin::Problem::other_build:
            throw audio::MusicError("the music player (" + plugin.path.string() +
                                    ") comes from another build of retrace");
    }
    entry = reinterpret_cast<MusicPluginEntry>(plugin.entry);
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

}  // namespace host
