#include "host/run/refusal.h"

#include <ostream>

namespace retrace::host {

void say(std::ostream& err, const Refusal& refusal, std::string_view command) {
    err << command << ": " << refusal.message << "\n";
}

}  // namespace retrace::host
