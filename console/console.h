// The DOS console as the intro uses it: printing a "$"-terminated text, reading a key
// without echo, and the return to DOS.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace retrace {

void console_print(Pc& pc, uint16_t segment, uint16_t offset);
uint8_t console_read_key(Pc& pc);
void exit_to_dos(Pc& pc, uint8_t return_code);

}  // namespace retrace
