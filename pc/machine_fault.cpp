#include "pc/machine_fault.h"

#include <cstdio>

#include "pc/machine.h"

namespace retrace::pc {

void machine_fault(const std::string& what) { throw RunStopped("machine fault: " + what); }

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string far_text(FarPtr address) {
    return hex(address.segment, 4) + ":" + hex(address.offset, 4);
}

}  // namespace retrace::pc
