// Conventional memory as the intro reaches it: bytes and words at segment:offset and
// block operations within a segment. Offsets wrap within their 64 KiB segment and
// addresses within the 1 MiB, as on the machine, so no offset leaves the memory.
#pragma once

#include <cstdint>

namespace retrace {

class Memory {
public:
    virtual uint8_t peek8(uint16_t segment, uint16_t offset) = 0;
    virtual void poke8(uint16_t segment, uint16_t offset, uint8_t value) = 0;
    virtual uint16_t peek16(uint16_t segment, uint16_t offset) = 0;  // low byte first
    virtual void poke16(uint16_t segment, uint16_t offset, uint16_t value) = 0;
    // REP MOVSB with the direction flag clear: byte by byte, lowest offset first.
    virtual void copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment,
                      uint16_t from_offset, uint16_t count) = 0;
    // REP STOSB: count bytes of one value.
    virtual void fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) = 0;
    // REP STOSW: count words of one value, low byte first.
    virtual void fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) = 0;

protected:
    ~Memory() = default;
};

}  // namespace retrace
