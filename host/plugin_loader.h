// A plugin of the program opened from beside it (host/beside_program) and its entry
// found, once the interface version it exports is the program's: a plugin of another
// build is refused before anything of it runs, since how it reads its call may differ.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace host {

struct PluginSymbols {
    const char* file;       // beside the program
    const char* entry;      // the function the program calls
    const char* interface;  // a uint32_t: the version of the call it takes
    uint32_t version;       // the program's
};

struct OpenedPlugin {
    enum class Problem { none, missing, unloadable, other_build };
    void* entry = nullptr;
    Problem problem = Problem::none;
    std::filesystem::path path;
    std::string reason;  // why it could not be loaded
};

// Never closed: the plugin's objects end with the process.
OpenedPlugin open_plugin(const PluginSymbols& symbols);

}  // namespace host
