// Recording and studying a run: `retrace record`, `retrace storyboard` and
// `retrace timeline`. The recorder's plugin defines them (their command lines,
// host/command_line/study_command_line, over host/record/, which links FFmpeg), and
// host/command_line/study_plugin in the program, which loads that plugin; the program
// hands them its arguments from the command's name on.
#pragma once

#include <iosfwd>

namespace retrace::host {

// Each returns the program's exit code; argv[0] is the command's name.
int run_record_command(int argc, const char* const argv[], std::ostream& out, std::ostream& err);
int run_storyboard_command(int argc, const char* const argv[], std::ostream& out,
                           std::ostream& err);
int run_timeline_command(int argc, const char* const argv[], std::ostream& out, std::ostream& err);

}  // namespace retrace::host
