#include "host/command_line/command_line.h"

#include <ostream>

#include "host/command_line/run_options_parser.h"
#include "host/command_line/window_run.h"
#include "host/run/headless_run.h"

namespace retrace::host {

int run_command_line(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
    CommandLine command_line = parse_command_line(argc, argv, out, err);
    if (!command_line.options) return command_line.exit_code;
    if (!command_line.options->headless) return run_window(*command_line.options, out, err);
    return run_headless(*command_line.options, out, err);
}

}  // namespace retrace::host
