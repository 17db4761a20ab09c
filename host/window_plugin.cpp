// run_window in a build with the window: loads the window's plugin from beside the
// program and hands it the run. It is looked for only there, by the program's own
// path, never through the library search path or the environment.
#include "host/window_plugin.h"

#include <chrono>
#include <ostream>

#include "host/plugin_loader.h"
#include "host/window_run.h"

namespace host {
namespace {

// Taken as the program's static objects are made, before main.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

}  // namespace

int run_window(const RunOptions& options, std::ostream& out, std::ostream& err) {
    const OpenedPlugin plugin = open_plugin({kWindowPluginFile, kWindowPluginEntry,
                                             kWindowPluginInterfaceSymbol, kWindowPluginInterface});
    switch (plugin.problem) {
        case OpenedPlugin::Problem::none: break;
        case OpenedPlugin::Problem::missing:
            err << "retrace: this installation has no window (" << plugin.path.string()
                << " is missing); run with --headless\n";
            return kExitUsage;
        case OpenedPlugin::Problem::unloadable:
            err << "retrace: the window cannot be loaded (" << plugin.reason
                << "); run with --headless\n";
            return kExitUsage;
        case OpenedPlugin::Problem::other_build:
            err << "retrace: the window's plugin comes from another build of retrace; run with "
                   "--headless or install the two together\n";
            return kExitUsage;
    }
    WindowPluginCall call;
    call.options = &options;
    call.out = plugin_output(out);
    call.err = plugin_output(err);
    call.program_start = kProgramStart;
    return reinterpret_cast<WindowPluginEntry>(plugin.entry)(call);
}

}  // namespace host
