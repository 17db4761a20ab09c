// Conventional memory as the intro reaches it: bytes and words at segment:offset and
// block operations within a segment. Offsets wrap within their 64 KiB segment and
// addresses within the 1 MiB, as on the machine, so no offset leaves the memory.
#pragma once

#include <cstdint>

namespace retrace {

// A byte of a memory that a machine lets the intro reach directly. Not a character
// type, so that a byte written through it is known to change nothing else: the
// writer's own state stays in registers across a loop of writes.
enum class MemoryCell : uint8_t {};

class Memory {
public:
    // A byte read and written. While the machine offers its bytes (see offer_bytes),
    // straight from and into them; otherwise through read8 and write8.
    uint8_t peek8(uint16_t segment, uint16_t offset) {
        if (readable_ != nullptr) [[likely]]
            return static_cast<uint8_t>(readable_[linear(segment, offset)]);
        return read8(segment, offset);
    }
    void poke8(uint16_t segment, uint16_t offset, uint8_t value) {
        if (writable_ != nullptr) [[likely]] {
            writable_[linear(segment, offset)] = MemoryCell{value};
            return;
        }
        write8(segment, offset, value);
    }

    virtual uint16_t peek16(uint16_t segment, uint16_t offset) = 0;  // low byte first
    virtual void poke16(uint16_t segment, uint16_t offset, uint16_t value) = 0;
    // REP MOVSB with the direction flag clear: byte by byte, lowest offset first.
    virtual void copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment,
                      uint16_t from_offset, uint16_t count) = 0;
    // REP STOSB: count bytes of one value.
    virtual void fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) = 0;
    // REP STOSW: count words of one value, low byte first.
    virtual void fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) = 0;

    // The 1 MiB address of segment:offset, the A20 line held low.
    static constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
        return ((uint32_t{segment} << 4) + offset) & 0xFFFFF;
    }

protected:
    ~Memory() = default;

    // A byte read or written when the machine does not offer its bytes.
    virtual uint8_t read8(uint16_t segment, uint16_t offset) = 0;
    virtual void write8(uint16_t segment, uint16_t offset, uint8_t value) = 0;

    // The machine's 1 MiB, for the reads and for the writes that need nothing of the
    // machine beyond the byte itself; nullptr sends them through read8 and write8.
    // A machine that does more on an access than the byte (refuses it, notices it)
    // withdraws them while it would.
    void offer_bytes(MemoryCell* readable, MemoryCell* writable) {
        readable_ = readable;
        writable_ = writable;
    }

private:
    MemoryCell* readable_ = nullptr;
    MemoryCell* writable_ = nullptr;
};

}  // namespace retrace
