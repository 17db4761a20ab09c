// 1 MiB of conventional memory, addressed segment x 16 + offset. Offsets wrap within
// their segment and linear addresses wrap at 1 MiB (the A20 line held low), so every
// access lands inside this block whatever the segment and offset.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "platform/memory.h"

namespace retrace::pc {

class ConventionalMemory final : public Memory {
public:
    static constexpr uint32_t kSize = 0x100000;

    // Its bytes are offered for direct reads and writes from the start (offer_bytes).
    ConventionalMemory();
    // The bytes offered belong to this memory: it stays where it is.
    ConventionalMemory(const ConventionalMemory&) = delete;
    ConventionalMemory& operator=(const ConventionalMemory&) = delete;

    uint16_t peek16(uint16_t segment, uint16_t offset) override;
    void poke16(uint16_t segment, uint16_t offset, uint16_t value) override;
    // In the header: a block within its segments, the usual case, is one memmove.
    void copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment, uint16_t from_offset,
              uint16_t count) override {
        const uint32_t to = linear(to_segment, to_offset);
        const uint32_t from = linear(from_segment, from_offset);
        // A forward byte copy equals memmove unless the destination starts inside the
        // source, where REP MOVSB repeats the bytes it has just written.
        const bool repeats = to > from && to < from + count;
        if (!repeats && contiguous(to_offset, to, count) && contiguous(from_offset, from, count))
            [[likely]] {
            std::memmove(data() + to, data() + from, count);
            return;
        }
        copy_bytewise(to_segment, to_offset, from_segment, from_offset, count);
    }
    void fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) override;
    void fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) override;

    // Host-side access by linear address, for loading, rendering and inspection.
    std::span<uint8_t, kSize> bytes() { return std::span<uint8_t, kSize>(data(), kSize); }
    std::span<const uint8_t, kSize> bytes() const {
        return std::span<const uint8_t, kSize>(data(), kSize);
    }
    // count bytes from a linear address; the range must lie inside the memory.
    std::span<const uint8_t> view(uint32_t address, uint32_t count) const;
    // The bytes as a machine offers them to the intro (retrace::Memory::offer_bytes).
    retrace::MemoryCell* cells() { return cells_.get(); }

private:
    uint8_t read8(uint16_t segment, uint16_t offset) override {
        return static_cast<uint8_t>(cells_[linear(segment, offset)]);
    }
    void write8(uint16_t segment, uint16_t offset, uint8_t value) override {
        cells_[linear(segment, offset)] = retrace::MemoryCell{value};
    }

    // True when count bytes from offset, at linear address start, stay inside the
    // segment and the 1 MiB, so a block operation can run on the linear bytes at once.
    static bool contiguous(uint16_t offset, uint32_t start, uint32_t count) {
        return uint32_t{offset} + count <= 0x10000 && start + count <= kSize;
    }
    // REP MOVSB a byte at a time, with every wrap and repeat it makes.
    void copy_bytewise(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment,
                       uint16_t from_offset, uint16_t count);

    using Cell = retrace::MemoryCell;
    // The host side reads and writes the cells as plain bytes, which a character type
    // may always do.
    uint8_t* data() { return reinterpret_cast<uint8_t*>(cells_.get()); }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(cells_.get()); }

    struct Release {
        void operator()(Cell* cells) const { std::free(cells); }
    };
    // From calloc: a fresh block's zeroed pages are left to the system, which provides
    // each at its first touch, and a run touches about a fifth of them.
    std::unique_ptr<Cell[], Release> cells_;
};

}  // namespace retrace::pc
