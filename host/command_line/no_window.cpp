// The window's place in a build without SDL2: only the headless host can play the intro.
#include <ostream>

#include "host/command_line/window_run.h"

namespace retrace::host {

int run_window(const RunOptions&, std::ostream&, std::ostream& err) {
    err << "retrace: this build has no window (it was made without SDL2); run with --headless\n";
    return kExitUsage;
}

}  // namespace retrace::host
