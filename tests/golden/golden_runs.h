// The golden runs: whole headless runs whose traces are kept beside this file. A fresh
// run through retrace's own command line must write its golden trace byte for byte;
// `./dev.sh golden` (target golden) writes them anew when a change is meant.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace retrace::golden {

struct GoldenRun {
    std::string name;                      // the golden trace is NAME.jsonl
    std::vector<std::string> image_build;  // `retrace image build` options; none: the stored image
    std::vector<std::string> run;          // the headless run's options besides --image and --trace
};

const std::vector<GoldenRun>& golden_runs();

// The run's command lines, as a shell would take them, for messages.
std::string command_lines(const GoldenRun& run);

// Builds the image (when the run has its own) in work and writes the run's trace to
// trace. False, with retrace's own messages and the command on err, when a command
// does not end with exit code 0.
bool write_trace(const GoldenRun& run, const std::filesystem::path& work,
                 const std::filesystem::path& trace, std::ostream& err);

}  // namespace retrace::golden
