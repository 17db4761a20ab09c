#include "host/plugin_file.h"

#include <dlfcn.h>

#include <algorithm>
#include <ostream>
#include <system_error>

namespace host {

std::vector<std::filesystem::path> plugin_places(const char* file) {
    std::vector<std::filesystem::path> places;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path folder = program.parent_path();
        places = {folder / file, (folder / RETRACE_PLUGIN_FOLDER / file).lexically_normal()};
    }
    for (const char* installed : {RETRACE_INSTALLED_PLUGIN_FOLDERS}) {
        const std::filesystem::path place = std::filesystem::path(installed) / file;
        if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
    }
    return places;
}

std::filesystem::path find_plugin(const char* file) {
    for (const std::filesystem::path& place : plugin_places(file)) {
        std::error_code error;
        if (std::filesystem::is_regular_file(place, error)) return place;
    }
    return {};
}

void* open_plugin_entry(const char* file, const char* entry, const char* what, const char* advice,
                        std::ostream& err) {
    const std::filesystem::path path = find_plugin(file);
    if (path.empty()) {
        std::string folders;
        for (const std::filesystem::path& place : plugin_places(file))
            folders += (folders.empty() ? "" : ", ") + place.parent_path().string();
        err << "retrace: this installation has no " << what << " (" << file << " is in none of "
            << folders << ")" << advice << "\n";
        return nullptr;
    }
    // Never closed: the plugin's libraries and its objects end with the process.
    void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* found = plugin == nullptr ? nullptr : dlsym(plugin, entry);
    if (found == nullptr) {
        const char* reason = dlerror();
        err << "retrace: the " << what << " cannot be loaded (" << (reason ? reason : path.c_str())
            << ")" << advice << "\n";
    }
    return found;
}

}  // namespace host
