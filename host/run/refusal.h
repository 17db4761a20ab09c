// The one place that says what a command refuses (refusal/refusal.h): the message after
// the program's name, then the exit code the command ends with. Every line the program
// says about itself, refusal or not, starts here too.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "refusal/refusal.h"

namespace retrace::host {

// The start of one line the program says: "retrace: ", or "retrace image build: " for
// that command. The caller writes the rest of the line and its end.
std::ostream& note(std::ostream& out, std::string_view command = "retrace");

// One line: "retrace: MESSAGE", or "retrace image build: MESSAGE" for that command;
// nothing for a refusal with no message.
void say(std::ostream& err, const Refusal& refusal, std::string_view command = "retrace");

// say(), then the refusal's exit code: a command's last words.
int refuse(std::ostream& err, const Refusal& refusal, std::string_view command = "retrace");

// The same line as text, for a host that shows it rather than writing it to a stream.
std::string said(const Refusal& refusal, std::string_view command = "retrace");

}  // namespace retrace::host
