// `retrace image build|check|show|extract|exe`: intro image files from the command line.
#pragma once

#include <iosfwd>

namespace retrace::host {

// argv[0] is "image". Returns the exit code: 0 done, 2 for a usage error, a file that
// cannot be used or an image with a problem.
int run_image_command(int argc, char** argv);

// The same, writing to out and err instead of the standard streams.
int run_image_command(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace retrace::host
