// The drive and folder of the running program, from the full path DOS leaves after the
// environment strings. Plain C++ over the Memory interface: it builds for DOS and for
// the host's tests.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace retrace::dos {

inline constexpr uint16_t kPathBytes = 128;

// "C:\TEST\" for a program started as C:\TEST\RETRACET.EXE; "" (the current folder)
// when the environment holds no path. The PSP's word at 2Ch is the environment's
// segment; its strings end with an empty one, then a count word (1) and the path.
void program_folder(Memory& memory, uint16_t psp, char (&folder)[kPathBytes]);

}  // namespace retrace::dos
