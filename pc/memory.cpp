#include "pc/memory.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace retrace::pc {

ConventionalMemory::ConventionalMemory() : cells_(static_cast<Cell*>(std::calloc(kSize, 1))) {
    if (!cells_) throw std::bad_alloc();
    offer_bytes(cells_.get(), cells_.get());
}

uint16_t ConventionalMemory::peek16(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(peek8(segment, offset) |
                                 peek8(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void ConventionalMemory::poke16(uint16_t segment, uint16_t offset, uint16_t value) {
    poke8(segment, offset, static_cast<uint8_t>(value));
    poke8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void ConventionalMemory::copy_bytewise(uint16_t to_segment, uint16_t to_offset,
                                       uint16_t from_segment, uint16_t from_offset,
                                       uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        poke8(to_segment, static_cast<uint16_t>(to_offset + i),
              peek8(from_segment, static_cast<uint16_t>(from_offset + i)));
    }
}

void ConventionalMemory::fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) {
    const uint32_t start = linear(segment, offset);
    if (contiguous(offset, start, count)) {
        std::memset(data() + start, value, count);
        return;
    }
    for (uint16_t i = 0; i < count; ++i) poke8(segment, static_cast<uint16_t>(offset + i), value);
}

void ConventionalMemory::fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        poke16(segment, static_cast<uint16_t>(offset + 2 * i), value);
    }
}

std::span<const uint8_t> ConventionalMemory::view(uint32_t address, uint32_t count) const {
    if (address > kSize || count > kSize - address) {
        throw std::out_of_range("memory view outside the 1 MiB");
    }
    return {data() + address, count};
}

}  // namespace retrace::pc
