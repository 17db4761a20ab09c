// The run options read from a command line with CLI11: the options every command that
// plays a run takes, and the program's own command line.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "host/run/refusal.h"
#include "host/run/run_options.h"

namespace CLI {
class App;
}

namespace retrace::host {

// The outcome of reading the command line: options for a run, or the exit code of a
// program that has already said what it had to (help, version, a usage error).
struct CommandLine {
    std::optional<RunOptions> options;
    int exit_code = 0;
};

// The options of a run that every command playing one takes (--image, --assets, --sound,
// --press, --hold, --trace, --dump, --dump-at, --dump-every, --refresh, --max-seconds,
// --font, --music, --audio-out),
// added to a command's parser; read() gives them once it has parsed.
class RunOptionsReader {
public:
    explicit RunOptionsReader(CLI::App& app);
    ~RunOptionsReader();
    RunOptionsReader(const RunOptionsReader&) = delete;
    RunOptionsReader& operator=(const RunOptionsReader&) = delete;

    // The options as given; refused for a problem the parser cannot see (--refresh host
    // without a window), with a pointer to `command --help`.
    Result<RunOptions> read(bool headless, const std::string& command) const;

private:
    struct Fields;
    std::unique_ptr<Fields> fields_;
};

// Parses the command line into `app`: nothing when it may go on; otherwise the exit code
// of a program that has said what it had to (help and version on out; a usage error on
// err as the parser's message and a pointer to `command --help`, exit code 2).
std::optional<int> parse_arguments(CLI::App& app, int argc, const char* const argv[],
                                   const std::string& command, std::ostream& out,
                                   std::ostream& err);

// Reads the run options. Help and version go to out; a usage error goes to err as
// the parser's message and a pointer to --help, with exit code 2.
CommandLine parse_command_line(int argc, const char* const argv[], std::ostream& out,
                               std::ostream& err);

}  // namespace retrace::host
