#include "host/plugin_loader.h"

#include <dlfcn.h>

#include <system_error>

#include "host/beside_program.h"

namespace host {

OpenedPlugin open_plugin(const PluginSymbols& symbols) {
    OpenedPlugin opened;
    opened.path = beside_program(symbols.file);
    std::error_code error;
    if (!opened.path.is_absolute() || !std::filesystem::is_regular_file(opened.path, error)) {
        opened.problem = OpenedPlugin::Problem::missing;
        return opened;
    }
    void* plugin = dlopen(opened.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = plugin == nullptr ? nullptr : dlsym(plugin, symbols.entry);
    if (entry == nullptr) {
        const char* reason = dlerror();
        opened.problem = OpenedPlugin::Problem::unloadable;
        opened.reason = reason ? reason : opened.path.string();
        return opened;
    }
    const auto* version = static_cast<const uint32_t*>(dlsym(plugin, symbols.interface));
    if (version == nullptr || *version != symbols.version) {
        opened.problem = OpenedPlugin::Problem::other_build;
        return opened;
    }
    opened.entry = entry;
    return opened;
}

}  // namespace host
