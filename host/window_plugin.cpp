// run_window in a build with the window: loads the window's plugin from beside the
// program and hands it the run. It is looked for only there, by the program's own
// path, never through the library search path or the environment.
#include "host/window_plugin.h"

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "host/beside_program.h"
#include "host/window_run.h"

namespace host {
namespace {

// Taken as the program's static objects are made, before main.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

}  // namespace

int run_window(const RunOptions& options, std::ostream& out, std::ostream& err) {
    const std::filesystem::path path = beside_program(kWindowPluginFile);
    std::error_code error;
    if (!path.is_absolute() || !std::filesystem::is_regular_file(path, error)) {
        err << "retrace: this installation has no window (" << path.string()
            << " is missing); run with --headless\n";
        return kExitUsage;
    }
    // Never closed: SDL and the plugin's own objects end with the process.
    void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = plugin == nullptr
                           ? nullptr
                           : reinterpret_cast<WindowPluginEntry>(dlsym(plugin, kWindowPluginEntry));
    if (entry == nullptr) {
        const char* reason = dlerror();
        err << "retrace: the window cannot be loaded (" << (reason ? reason : path.c_str())
            << "); run with --headless\n";
        return kExitUsage;
    }
    WindowPluginCall call;
    call.options = &options;
    call.out = &out;
    call.err = &err;
    call.program_start = kProgramStart;
    return entry(call);
}

}  // namespace host
