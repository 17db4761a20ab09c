// The window's place in a build without SDL2: only the headless host can play the intro.
#include <ostream>

#include "host/command_line/window_run.h"
#include "host/run/refusal.h"

namespace retrace::host {

int run_window(const RunOptions&, std::ostream&, std::ostream& err) {
    return refuse(err,
                  {"this build has no window (it was made without SDL2); run with --headless"});
}

}  // namespace retrace::host
