// host/music_library.h in the program: libopenmpt's player from the music plugin beside
// the program, loaded at the first call. It is looked for only there, by the program's
// own path, never through the library search path or the environment.
#include "host/music_plugin.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "host/beside_program.h"
#include "host/music_library.h"

namespace host {
namespace {

// Loaded once and never closed: the players it makes run its code until the process ends.
MusicPluginEntry plugin_entry() {
    static const MusicPluginEntry entry = [] {
        const std::filesystem::path path = beside_program(kMusicPluginFile);
        std::error_code error;
        if (!path.is_absolute() || !std::filesystem::is_regular_file(path, error)) {
            throw audio::MusicError("this installation has no music player (" + path.string() +
                                    " is missing)");
        }
        void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto found = plugin == nullptr ? nullptr
                                             : reinterpret_cast<MusicPluginEntry>(
                                                   dlsym(plugin, kMusicPluginEntry));
        if (found == nullptr) {
            const char* reason = dlerror();
            throw audio::MusicError(std::string("the music player cannot be loaded (") +
                                    (reason ? reason : path.c_str()) + ")");
        }
        return found;
    }();
    return entry;
}

void call_plugin(std::span<const uint8_t> module, const std::string& name,
                 std::unique_ptr<audio::Music>* music) {
    std::string failure;
    MusicPluginCall call;
    call.module = module.data();
    call.module_size = module.size();
    call.name = &name;
    call.music = music;
    call.failure = &failure;
    if (!plugin_entry()(call)) throw audio::MusicError(failure);
}

}  // namespace

void check_module_header(std::span<const uint8_t> module, const std::string& name) {
    call_plugin(module, name, nullptr);
}

std::unique_ptr<audio::Music> open_module(std::span<const uint8_t> module, const std::string& name) {
    std::unique_ptr<audio::Music> music;
    call_plugin(module, name, &music);
    return music;
}

}  // namespace host
