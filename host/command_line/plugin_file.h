// Where the program's plugins are and how one is opened. They are found by the program's
// own path, never through the library search path or the environment: beside the
// program, where the build leaves them, or in the installation's private folder, named
// relative to the program's folder (RETRACE_PLUGIN_FOLDER), so that an installed tree
// can be moved whole; else at the installed paths (RETRACE_INSTALLED_PLUGIN_FOLDERS),
// for a program copied out of its installation. A plugin of an interface other than the
// program's is refused before anything of it runs: each exports the version of the call
// it takes, which the program reads first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/run/refusal.h"

namespace retrace::host {

// The first place that holds the plugin; empty when none does.
std::filesystem::path find_plugin(const char* file);

// A plugin's file, its entry, and the uint32_t it exports as the version of the call
// its entry takes, with the program's version of that call.
struct PluginEntryPoint {
    const char* file;
    const char* entry;
    const char* interface;
    uint32_t version;
};

// Opens the plugin and returns its entry point; refused when it is missing, cannot be
// loaded or comes from another build ("this installation has no `what` ...", "the `what`
// cannot be loaded ...", "the `what`'s plugin ... comes from another build of retrace
// ...").
Result<void*> load_plugin_entry(const PluginEntryPoint& plugin, const char* what);

}  // namespace retrace::host
