// A run of the intro with no window: the machine as fast as it goes, keys from the
// script, the trace and the pictures written as it goes.
#pragma once

#include <iosfwd>

#include "host/run_options.h"

namespace host {

// Exit codes besides the intro's own return code.
inline constexpr int kExitWriteFailed = 1;  // the run ended, but a trace line or picture was lost
inline constexpr int kExitTimeLimit = 3;    // --max-seconds reached
inline constexpr int kExitMachineFault = 4;

// Checks the image, the trace file, the dump folder and the font before anything
// runs (each problem one line on err, exit code 2), then runs the intro.
int run_headless(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace host
