// Where the program's plugins are and how one is opened. They are found by the program's
// own path, never through the library search path or the environment: beside the
// program, where the build leaves them, or in the installation's private folder, named
// relative to the program's folder (RETRACE_PLUGIN_FOLDER), so that an installed tree
// can be moved whole; else at the installed paths (RETRACE_INSTALLED_PLUGIN_FOLDERS),
// for a program copied out of its installation. A plugin of an interface other than the
// program's is refused by its entry (host/window_plugin.h, host/study_plugin.h).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace host {

// The places looked at for the plugin of that name, in order; only the installed paths
// when the program's own path cannot be read.
std::vector<std::filesystem::path> plugin_places(const char* file);

// The first place that holds the plugin; empty when none does.
std::filesystem::path find_plugin(const char* file);

// Opens the plugin and returns its entry point; when it is missing or cannot be loaded,
// says so on err in one line ("retrace: this installation has no `what` ...", ending in
// `advice`) and returns null.
void* open_plugin_entry(const char* file, const char* entry, const char* what, const char* advice,
                        std::ostream& err);

}  // namespace host
