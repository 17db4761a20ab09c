// What a command refuses to do, carried up to the one place that says it: the message,
// without the program's name, and the exit code the command ends with.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace retrace::host {

struct Refusal {
    std::string message;
    int exit_code = 2;  // bad options or input, found before anything runs
};

// One line: "retrace: MESSAGE", or "retrace image build: MESSAGE" for that command.
void say(std::ostream& err, const Refusal& refusal, std::string_view command = "retrace");

}  // namespace retrace::host
