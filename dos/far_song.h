// The packed song where the DOS build keeps it, above the intro image: its bytes read
// through GS and the sample a voice plays through FS, segment registers that no
// compiled code uses (RealPc loads FS afresh for every access of its own; the interrupt
// entries save both). For the song player (mixer/song_player.h).
#pragma once

#include <cstdint>

namespace retrace::dos {

class FarSong {
public:
    FarSong() = default;
    explicit FarSong(uint16_t segment) : segment_(segment) {}

    uint8_t u8(uint32_t at) const {
        uint8_t value;
        asm volatile("movw %w1, %%gs\n\tmovb %%gs:(%2), %0"
                     : "=q"(value)
                     : "rm"(static_cast<uint16_t>(segment_ + (at >> 4))), "r"(at & 0xF)
                     : "memory");
        return value;
    }
    uint16_t u16(uint32_t at) const { return static_cast<uint16_t>(u8(at) | u8(at + 1) << 8); }
    uint32_t u32(uint32_t at) const { return u16(at) | uint32_t{u16(at + 2)} << 16; }

    // Samples start on a paragraph and are shorter than a segment.
    void select_sample(uint32_t data) {
        const auto segment = static_cast<uint16_t>(segment_ + (data >> 4));
        asm volatile("movw %w0, %%fs" : : "rm"(segment) : "memory");
    }
    int8_t sample(uint16_t index) const {
        int8_t value;
        asm volatile("movb %%fs:(%1), %0" : "=q"(value) : "r"(static_cast<uint32_t>(index)));
        return value;
    }

private:
    uint16_t segment_ = 0;
};

}  // namespace retrace::dos
