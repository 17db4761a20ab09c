// host/run/music_library.h in the program: libopenmpt's player from the music plugin
// (host/command_line/plugin_file), loaded at the first call.
#include "host/plugin/music_plugin.h"

#include "host/command_line/plugin_file.h"
#include "host/run/music_library.h"

namespace retrace::host {
namespace {

// Loaded at the first call, once: a plugin that cannot be loaded is tried again at the
// next, and says so again.
Result<MusicPluginEntry> plugin_entry() {
    static MusicPluginEntry entry = nullptr;
    if (entry != nullptr) return entry;
    const Result<void*> loaded = load_plugin_entry(
        {kMusicPluginFile, kMusicPluginEntry, kMusicPluginInterfaceSymbol, kMusicPluginInterface},
        "music player");
    if (!loaded) return loaded.refusal();
    entry = reinterpret_cast<MusicPluginEntry>(*loaded);
    return entry;
}

std::optional<Refusal> call_plugin(std::span<const uint8_t> module, const std::string& name,
                                   audio::Music** music) {
    const Result<MusicPluginEntry> entry = plugin_entry();
    if (!entry) return entry.refusal();
    MusicPluginCall call;
    call.module = module.data();
    call.module_size = module.size();
    call.name = name.c_str();
    call.music = music;
    if (!(*entry)(call)) return Refusal{call.failure};
    return std::nullopt;
}

}  // namespace

std::optional<Refusal> check_module_header(std::span<const uint8_t> module,
                                           const std::string& name) {
    return call_plugin(module, name, nullptr);
}

Result<std::unique_ptr<audio::Music>> open_module(std::span<const uint8_t> module,
                                                  const std::string& name) {
    audio::Music* music = nullptr;
    if (std::optional<Refusal> refusal = call_plugin(module, name, &music)) return *refusal;
    return std::unique_ptr<audio::Music>(music);
}

}  // namespace retrace::host
