// run_window in a build with the window: loads the window's plugin (host/command_line/plugin_file)
// and hands it the run.
#include "host/plugin/window_plugin.h"

#include <chrono>
#include <ostream>

#include "host/command_line/plugin_file.h"
#include "host/command_line/window_run.h"

namespace retrace::host {
namespace {

// Taken as the program's static objects are made, before main.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

}  // namespace

int run_window(const RunOptions& options, std::ostream& out, std::ostream& err) {
    const Result<void*> loaded =
        load_plugin_entry({kWindowPluginFile, kWindowPluginEntry, kWindowPluginInterfaceSymbol,
                           kWindowPluginInterface},
                          "window");
    if (!loaded) {
        return refuse(err, {loaded.refusal().message + "; run with --headless"});
    }
    const auto entry = reinterpret_cast<WindowPluginEntry>(*loaded);
    WindowPluginCall call;
    call.options = &options;
    call.out = plugin_output(out);
    call.err = plugin_output(err);
    call.program_start = kProgramStart;
    return entry(call);
}

}  // namespace retrace::host
