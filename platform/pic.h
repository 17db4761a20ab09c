// The interrupt controller as the intro's interrupt handlers see it: each ends its
// interrupt with a non-specific EOI to the 8259's command port.
#pragma once

#include <cstdint>

namespace retrace {

inline constexpr uint16_t kPicCommand = 0x20;
inline constexpr uint8_t kEndOfInterrupt = 0x20;  // non-specific EOI

}  // namespace retrace
