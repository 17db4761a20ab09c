// The VGA's RAMDAC: 256 colour entries of red, green and blue, six bits each.
//
// Port 3C6h: pixel mask, read and write (kept; the display path does not apply it).
// Port 3C7h: write: the read index, the entry the next reads of 3C9h return;
//            read: DAC state, 03h after a read index was set, 00h after a write index.
// Port 3C8h: write: the write index, the entry the next writes to 3C9h load;
//            read: the write index.
// Port 3C9h: data, three bytes per entry, red first; after the third byte the index
//            moves to the next entry, from FFh to 00h. Only bits 0-5 are stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace retrace::pc {

inline constexpr uint16_t kDacPixelMask = 0x3C6;
inline constexpr uint16_t kDacReadIndex = 0x3C7;
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;

inline constexpr std::size_t kDacBytes = 768;

class Dac {
public:
    struct State {
        std::array<uint8_t, kDacBytes> levels{};  // entry i at 3 x i: red, green, blue
        uint8_t write_index = 0;
        uint8_t read_index = 0;
        uint8_t write_component = 0;  // 0 red, 1 green, 2 blue
        uint8_t read_component = 0;
        bool reading = false;  // the index port last set was 3C7h
        uint8_t pixel_mask = 0xFF;
    };

    static constexpr std::array<uint16_t, 4> kPorts{kDacPixelMask, kDacReadIndex, kDacWriteIndex,
                                                    kDacData};

    Dac() { reset(); }
    void reset() { state_ = State{}; }

    uint8_t read(uint16_t port);
    void write(uint16_t port, uint8_t value);
    // Port 3C9h written count times in a row.
    void write_data(std::span<const uint8_t> bytes);

    // Loads entries from `first` on with six-bit levels, as the BIOS does through the
    // ports; the index registers are left as they were.
    void load(uint8_t first, std::span<const uint8_t> levels);

    std::span<const uint8_t, kDacBytes> levels() const { return state_.levels; }
    const State& state() const { return state_; }

private:
    void write_level(uint8_t value);

    State state_;
};

}  // namespace retrace::pc
