#include "host/run/refusal.h"

#include <ostream>

namespace retrace::host {

std::ostream& note(std::ostream& out, std::string_view command) { return out << command << ": "; }

void say(std::ostream& err, const Refusal& refusal, std::string_view command) {
    if (!refusal.message.empty()) note(err, command) << refusal.message << "\n";
}

int refuse(std::ostream& err, const Refusal& refusal, std::string_view command) {
    say(err, refusal, command);
    return refusal.exit_code;
}

std::string said(const Refusal& refusal, std::string_view command) {
    return std::string(command) + ": " + refusal.message;
}

}  // namespace retrace::host
