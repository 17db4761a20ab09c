// What `retrace storyboard` and `retrace timeline` are asked for.
#pragma once

#include <iosfwd>
#include <string>

#include "host/run/run_options.h"

namespace retrace::host::record {

struct StudyOptions {
    std::string output;
    int columns = 4;  // the storyboard's pictures to a row
    RunOptions run;
};

// Each returns the exit code: 2 for bad input, 1 when the file could not be written,
// otherwise as the run's survey ended.
int storyboard(const StudyOptions& options, std::ostream& out, std::ostream& err);
int timeline(const StudyOptions& options, std::ostream& out, std::ostream& err);

}  // namespace retrace::host::record
