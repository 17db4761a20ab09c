#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/pc.h"

namespace retrace::dos {

// The interrupt vector table is plain memory at 0000:0000, four bytes a vector:
// offset, then segment.
inline FarPtr read_vector(Memory& memory, uint8_t vector) {
    return {memory.peek16(0, static_cast<uint16_t>(vector * 4)),
            memory.peek16(0, static_cast<uint16_t>(vector * 4 + 2))};
}

inline void write_vector(Memory& memory, uint8_t vector, FarPtr to) {
    memory.poke16(0, static_cast<uint16_t>(vector * 4), to.offset);
    memory.poke16(0, static_cast<uint16_t>(vector * 4 + 2), to.segment);
}

}  // namespace retrace::dos
