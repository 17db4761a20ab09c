#include "pc/memory.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace retrace::pc {

namespace {

// True when count bytes from offset stay inside the segment and the 1 MiB, so a block
// operation can run on the linear bytes at once.
bool contiguous(uint16_t segment, uint16_t offset, uint32_t count) {
    const uint32_t start = (uint32_t{segment} << 4) + offset;
    return uint32_t{offset} + count <= 0x10000 && start + count <= ConventionalMemory::kSize;
}

}  // namespace

ConventionalMemory::ConventionalMemory() : bytes_(static_cast<uint8_t*>(std::calloc(kSize, 1))) {
    if (!bytes_) throw std::bad_alloc();
}

uint16_t ConventionalMemory::peek16(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(peek8(segment, offset) |
                                 peek8(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void ConventionalMemory::poke16(uint16_t segment, uint16_t offset, uint16_t value) {
    poke8(segment, offset, static_cast<uint8_t>(value));
    poke8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void ConventionalMemory::copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment,
                              uint16_t from_offset, uint16_t count) {
    const uint32_t to = linear(to_segment, to_offset);
    const uint32_t from = linear(from_segment, from_offset);
    // A forward byte copy equals memmove unless the destination starts inside the
    // source, where REP MOVSB repeats the bytes it has just written.
    const bool repeats = to > from && to < from + count;
    if (!repeats && contiguous(to_segment, to_offset, count) &&
        contiguous(from_segment, from_offset, count)) {
        std::memmove(&bytes_[to], &bytes_[from], count);
        return;
    }
    for (uint16_t i = 0; i < count; ++i) {
        poke8(to_segment, static_cast<uint16_t>(to_offset + i),
              peek8(from_segment, static_cast<uint16_t>(from_offset + i)));
    }
}

void ConventionalMemory::fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) {
    if (contiguous(segment, offset, count)) {
        std::memset(&bytes_[linear(segment, offset)], value, count);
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
    return {bytes_.get() + address, count};
}

}  // namespace retrace::pc
