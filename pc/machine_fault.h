// What stops a run when the program does something this machine does not model, or
// something no PC would come through: RunStopped, saying what happened.
#pragma once

#include <string>

#include "platform/pc.h"

namespace retrace::pc {

[[noreturn]] void machine_fault(const std::string& what);

// For the messages: a number in hex digits, a far address as SSSS:OOOO.
std::string hex(unsigned value, int digits);
std::string far_text(FarPtr address);

}  // namespace retrace::pc
