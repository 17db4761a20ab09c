// The retrace command line apart from `retrace image ...`: the options of a run, and
// the host that carries it out, headless or the window (host/command_line/window_run.h), which a
// build without SDL2 does not have.
#pragma once

#include <iosfwd>

namespace retrace::host {

// Returns the program's exit code.
int run_command_line(int argc, const char* const argv[], std::ostream& out, std::ostream& err);

}  // namespace retrace::host
