#include "pc/vga/palettes.h"

namespace retrace::pc {

namespace {

constexpr std::array<uint8_t, 16> kGreys{0,  5,  8,  11, 14, 17, 20, 24,
                                         28, 32, 36, 40, 45, 50, 56, 63};

struct Level3 {
    uint8_t red, green, blue;
};

// One step of a ring of 24 between the low and the high level: four steps per edge of
// the colour hexagon, each step a quarter of the way, halves rounded down.
Level3 ring_colour(unsigned position, uint8_t low, uint8_t high) {
    const unsigned edge = position / 4;
    const unsigned step = position % 4;
    const auto ramp = [&](unsigned k) {
        return static_cast<uint8_t>(low + ((high - low) * k + 1) / 4);
    };
    const uint8_t rising = ramp(step);
    const uint8_t falling = ramp(4 - step);
    switch (edge) {
        case 0: return {rising, low, high};    // blue to magenta
        case 1: return {high, low, falling};   // magenta to red
        case 2: return {high, rising, low};    // red to yellow
        case 3: return {falling, high, low};   // yellow to green
        case 4: return {low, high, rising};    // green to cyan
        default: return {low, falling, high};  // cyan to blue
    }
}

}  // namespace

std::array<uint8_t, 192> text_mode_palette() {
    std::array<uint8_t, 192> levels{};
    for (unsigned entry = 0; entry < 64; ++entry) {
        const auto level = [entry](unsigned primary_bit, unsigned secondary_bit) {
            return static_cast<uint8_t>(((entry >> primary_bit) & 1) * 42 +
                                        ((entry >> secondary_bit) & 1) * 21);
        };
        levels[entry * 3 + 0] = level(2, 5);
        levels[entry * 3 + 1] = level(1, 4);
        levels[entry * 3 + 2] = level(0, 3);
    }
    return levels;
}

std::array<uint8_t, 768> default_graphics_palette() {
    std::array<uint8_t, 768> levels{};
    // The 16 standard colours are the text colours: black, blue, ... brown at 06h ...
    // white at 0Fh, the 64-colour entries 00h-05h, 14h, 07h, 38h-3Fh.
    constexpr std::array<unsigned, 16> kStandard{0,    1,    2,    3,    4,    5,    0x14, 7,
                                                 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    const auto text = text_mode_palette();
    for (unsigned colour = 0; colour < 16; ++colour) {
        for (unsigned c = 0; c < 3; ++c) levels[colour * 3 + c] = text[kStandard[colour] * 3 + c];
    }
    for (unsigned grey = 0; grey < 16; ++grey) {
        for (unsigned c = 0; c < 3; ++c) levels[(16 + grey) * 3 + c] = kGreys[grey];
    }
    struct Ring {
        uint8_t low, high;
    };
    constexpr std::array<Ring, 9> kRings{
        {{0, 63}, {31, 63}, {45, 63}, {0, 28}, {14, 28}, {20, 28}, {0, 16}, {8, 16}, {11, 16}}};
    unsigned entry = 32;
    for (const Ring ring : kRings) {
        for (unsigned position = 0; position < 24; ++position, ++entry) {
            const Level3 colour = ring_colour(position, ring.low, ring.high);
            levels[entry * 3 + 0] = colour.red;
            levels[entry * 3 + 1] = colour.green;
            levels[entry * 3 + 2] = colour.blue;
        }
    }
    return levels;  // entries F8h-FFh stay black
}

}  // namespace retrace::pc
