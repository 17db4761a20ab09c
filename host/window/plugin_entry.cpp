// The window plugin's two exported symbols, its interface version and its entry
// (host/plugin/window_plugin.h); everything else in retrace-window.so is hidden, the host and
// machine it carries included.
#include <ostream>

#include "host/plugin/window_plugin.h"
#include "host/run/refusal.h"
#include "host/window/window_run.h"

extern "C" __attribute__((visibility("default"))) const uint32_t retrace_window_interface =
    retrace::host::kWindowPluginInterface;

extern "C" __attribute__((visibility("default"))) int retrace_window_run(
    const retrace::host::WindowPluginCall& call) {
    retrace::host::PluginOutputStream out(call.out), err(call.err);
    if (call.interface_version != retrace::host::kWindowPluginInterface ||
        call.options_size != sizeof(retrace::host::RunOptions)) {
        retrace::host::say(err,
                           {"the window's plugin comes from another build of retrace; run with "
                            "--headless or install the two together"});
        return retrace::host::kExitUsage;
    }
    return retrace::host::window::run_in_window(*call.options, out, err, call.program_start);
}
