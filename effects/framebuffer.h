// The mode-13h framebuffer as the effects draw into it: 320 x 200 palette indices,
// row-major, at A000:0000. The effects write straight into the visible screen.
#pragma once

#include <cstdint>

namespace retrace {

inline constexpr uint16_t kFramebufferSegment = 0xA000;
inline constexpr uint16_t kFramebufferRowBytes = 320;
inline constexpr uint16_t kFramebufferRows = 200;

// Offset of the pixel in the given row and column.
inline constexpr uint16_t framebuffer_offset(uint16_t row, uint16_t column) {
    return static_cast<uint16_t>(row * kFramebufferRowBytes + column);
}

}  // namespace retrace
