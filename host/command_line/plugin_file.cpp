#include "host/command_line/plugin_file.h"

#include <dlfcn.h>

#include <algorithm>
#include <system_error>

namespace retrace::host {

namespace {

// The program's folder, read once (--version looks for every plugin); empty when its
// path cannot be read.
const std::filesystem::path& program_folder() {
    static const std::filesystem::path folder = [] {
        std::error_code error;
        const std::filesystem::path program =
            std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path() : program.parent_path();
    }();
    return folder;
}

// The places looked at for the plugin of that name, in order; only the installed paths
// when the program's own path cannot be read.
std::vector<std::filesystem::path> plugin_places(const char* file) {
    std::vector<std::filesystem::path> places;
    if (const std::filesystem::path& folder = program_folder(); !folder.empty()) {
        places = {folder / file, (folder / RETRACE_PLUGIN_FOLDER / file).lexically_normal()};
    }
    for (const char* installed : {RETRACE_INSTALLED_PLUGIN_FOLDERS}) {
        const std::filesystem::path place = std::filesystem::path(installed) / file;
        if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
    }
    return places;
}

}  // namespace

std::filesystem::path find_plugin(const char* file) {
    for (const std::filesystem::path& place : plugin_places(file)) {
        std::error_code error;
        if (std::filesystem::is_regular_file(place, error)) return place;
    }
    return {};
}

Result<void*> load_plugin_entry(const PluginEntryPoint& plugin, const char* what) {
    const std::filesystem::path path = find_plugin(plugin.file);
    if (path.empty()) {
        std::string folders;
        for (const std::filesystem::path& place : plugin_places(plugin.file))
            folders += (folders.empty() ? "" : ", ") + place.parent_path().string();
        return Refusal{std::string("this installation has no ") + what + " (" + plugin.file +
                       " is in none of " + folders + ")"};
    }
    // Never closed: the plugin's libraries and its objects end with the process.
    void* opened = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = opened == nullptr ? nullptr : dlsym(opened, plugin.entry);
    if (entry == nullptr) {
        const char* reason = dlerror();
        return Refusal{std::string("the ") + what + " cannot be loaded (" +
                       (reason ? reason : path.c_str()) + ")"};
    }
    const auto* version = static_cast<const uint32_t*>(dlsym(opened, plugin.interface));
    if (version == nullptr || *version != plugin.version) {
        return Refusal{std::string("the ") + what + "'s plugin (" + path.string() +
                       ") comes from another build of retrace; install the two together"};
    }
    return entry;
}

}  // namespace retrace::host
