// A run of the intro with no window: the machine as fast as it goes, keys from the
// script, the trace and the pictures written as it goes.
#pragma once

#include <iosfwd>

#include "host/run/run_options.h"

namespace retrace::host {

// Checks everything before the run (each problem one line on err, exit code 2), then
// runs the intro; returns the exit code (host/run/run_lifecycle.h).
int run_headless(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace retrace::host
