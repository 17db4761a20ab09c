// Byte-level access to an intro image: 16-bit values are stored low byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace retrace::image {

inline uint16_t read_word(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline void write_word(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace retrace::image
