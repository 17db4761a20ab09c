// A run of the intro as both sides of the comparison tell it: the DOS test build's
// files and the emulated PC's observers.
#pragma once

#include <cstdint>
#include <vector>

namespace dos_test {

struct PassRecord {
    uint32_t number = 0;  // from 1
    uint8_t snapshot = 0;
    std::vector<uint8_t> steps;  // EffectFlags bit numbers, in call order
    uint8_t flags = 0;           // after the steps
    uint32_t framebuffer_crc = 0;
    uint32_t palette_crc = 0;    // of the DAC after the pass's frame_sync
    bool operator==(const PassRecord&) const = default;
};

struct RunRecord {
    std::vector<PassRecord> passes;  // those that ended with frame_sync
    std::vector<uint8_t> text_at_exit_hold;  // 4,000 bytes
    std::vector<uint8_t> text_at_exit;
};

}  // namespace dos_test
