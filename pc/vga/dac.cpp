#include "pc/vga/dac.h"

#include <algorithm>
#include <cstring>

namespace retrace::pc {

namespace {
constexpr uint8_t kLevelMask = 0x3F;
// Sixteen levels at a time, in the vector registers every target has (SSE2, wasm SIMD).
using Block = uint8_t __attribute__((vector_size(16)));
constexpr uint8_t kStateReading = 0x03;
constexpr uint8_t kStateWriting = 0x00;
}  // namespace

uint8_t Dac::read(uint16_t port) {
    switch (port) {
        case kDacPixelMask: return state_.pixel_mask;
        case kDacReadIndex: return state_.reading ? kStateReading : kStateWriting;
        case kDacWriteIndex: return state_.write_index;
        case kDacData: {
            const uint8_t level = state_.levels[state_.read_index * 3u + state_.read_component];
            if (++state_.read_component == 3) {
                state_.read_component = 0;
                ++state_.read_index;
            }
            return level;
        }
        default: return 0xFF;
    }
}

void Dac::write(uint16_t port, uint8_t value) {
    switch (port) {
        case kDacPixelMask: state_.pixel_mask = value; break;
        case kDacReadIndex:
            state_.read_index = value;
            state_.read_component = 0;
            state_.reading = true;
            break;
        case kDacWriteIndex:
            state_.write_index = value;
            state_.write_component = 0;
            state_.reading = false;
            break;
        case kDacData: write_level(value); break;
        default: break;
    }
}

// The place of the next level in locals, not in the state: a byte stored into the
// levels could alias the index and component, and the loop would reload them after
// every store. Each stretch up to the end of the table is one masked copy, sixteen
// levels a block.
void Dac::write_data(std::span<const uint8_t> bytes) {
    size_t at = state_.write_index * size_t{3} + state_.write_component;
    const uint8_t* from = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const size_t stretch = std::min(left, kDacBytes - at);
        uint8_t* to = state_.levels.data() + at;
        size_t i = 0;
        for (; i + sizeof(Block) <= stretch; i += sizeof(Block)) {
            Block block;
            std::memcpy(&block, from + i, sizeof block);
            block &= kLevelMask;
            std::memcpy(to + i, &block, sizeof block);
        }
        for (; i < stretch; ++i) to[i] = from[i] & kLevelMask;
        from += stretch;
        left -= stretch;
        at = (at + stretch) % kDacBytes;
    }
    state_.write_index = static_cast<uint8_t>(at / 3);
    state_.write_component = static_cast<uint8_t>(at % 3);
}

void Dac::write_level(uint8_t value) {
    state_.levels[state_.write_index * 3u + state_.write_component] = value & kLevelMask;
    if (++state_.write_component == 3) {
        state_.write_component = 0;
        ++state_.write_index;
    }
}

void Dac::load(uint8_t first, std::span<const uint8_t> levels) {
    size_t at = first * size_t{3};
    for (const uint8_t level : levels) {
        state_.levels[at] = level & kLevelMask;
        at = (at + 1) % kDacBytes;
    }
}

}  // namespace retrace::pc
