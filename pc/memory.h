// 1 MiB of conventional memory, addressed segment x 16 + offset. Offsets wrap within
// their segment and linear addresses wrap at 1 MiB (the A20 line held low), so every
// access lands inside this block whatever the segment and offset.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "platform/memory.h"

namespace retrace::pc {

class ConventionalMemory final : public Memory {
public:
    static constexpr uint32_t kSize = 0x100000;

    ConventionalMemory();

    static constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
        return ((uint32_t{segment} << 4) + offset) & (kSize - 1);
    }

    uint8_t peek8(uint16_t segment, uint16_t offset) override {
        return bytes_[linear(segment, offset)];
    }
    void poke8(uint16_t segment, uint16_t offset, uint8_t value) override {
        bytes_[linear(segment, offset)] = value;
    }
    uint16_t peek16(uint16_t segment, uint16_t offset) override;
    void poke16(uint16_t segment, uint16_t offset, uint16_t value) override;
    void copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment, uint16_t from_offset,
              uint16_t count) override;
    void fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) override;
    void fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) override;

    // Host-side access by linear address, for loading, rendering and inspection.
    std::span<uint8_t, kSize> bytes() { return std::span<uint8_t, kSize>(bytes_.get(), kSize); }
    std::span<const uint8_t, kSize> bytes() const {
        return std::span<const uint8_t, kSize>(bytes_.get(), kSize);
    }
    // count bytes from a linear address; the range must lie inside the memory.
    std::span<const uint8_t> view(uint32_t address, uint32_t count) const;

private:
    struct Release {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    // From calloc: a fresh block's zeroed pages are left to the system, which provides
    // each at its first touch, and a run touches about a fifth of them.
    std::unique_ptr<uint8_t[], Release> bytes_;
};

}  // namespace retrace::pc
