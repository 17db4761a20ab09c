// The run in a window, in real time: what the window's plugin does with the run
// options (host/plugin/window_plugin.h); host/command_line/window_run.h says what it does.
#pragma once

#include <chrono>
#include <iosfwd>

#include "host/run/run_options.h"

namespace retrace::host::window {

// program_start: when the program started, for the pacing report.
int run_in_window(const RunOptions& options, std::ostream& out, std::ostream& err,
                  std::chrono::steady_clock::time_point program_start);

}  // namespace retrace::host::window
