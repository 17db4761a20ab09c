// A run of the intro in a window, in real time: what the command line calls without
// --headless. A build with the window defines it in host/command_line/window_plugin.cpp, which
// loads the window's plugin (host/window/, SDL2) and hands it the run; a build without
// SDL2 links host/command_line/no_window.cpp in its place, which only says so.
#pragma once

#include <iosfwd>

#include "host/run/run_options.h"

namespace retrace::host {

// Opens the window and plays the run in it; returns the exit code. Without the plugin
// (host/command_line/plugin_file.h), or without a display to open a window on: one line saying so
// and pointing to --headless, exit code 2, before anything else. Then the same checks as a headless
// run (and the font, which the window always needs), each problem one line on err with exit code 2.
int run_window(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace retrace::host
