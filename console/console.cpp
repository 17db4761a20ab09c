#include "console/console.h"

namespace retrace {

void console_print(Pc& pc, uint16_t segment, uint16_t offset) { pc.dos_print(segment, offset); }

uint8_t console_read_key(Pc& pc) { return pc.dos_read_key(); }

void exit_to_dos(Pc& pc, uint8_t return_code) { pc.dos_exit(return_code); }

}  // namespace retrace
