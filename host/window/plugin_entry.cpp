// The window plugin's one exported symbol (host/window_plugin.h); everything else in
// retrace-window.so is hidden, the host and machine it carries included.
#include <ostream>

#include "host/window/window_run.h"
#include "host/window_plugin.h"

extern "C" __attribute__((visibility("default"))) int retrace_window_run(
    const host::WindowPluginCall& call) {
    if (call.interface_version != host::kWindowPluginInterface ||
        call.options_size != sizeof(host::RunOptions)) {
        *call.err << "retrace: the window's plugin comes from another build of retrace; run with "
                     "--headless or install the two together\n";
        return host::kExitUsage;
    }
    return host::window::run_in_window(*call.options, *call.out, *call.err, call.program_start);
}
