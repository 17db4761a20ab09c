// A run of the intro as both sides of the comparison tell it: the DOS test build's
// files and the emulated PC's observers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

namespace retrace::dos_test {

struct PassRecord {
    uint32_t number = 0;  // from 1
    uint8_t snapshot = 0;
    std::vector<uint8_t> steps;  // EffectFlags bit numbers, in call order
    uint8_t flags = 0;           // after the steps
    uint32_t framebuffer_crc = 0;
    uint32_t palette_crc = 0;  // of the DAC after the pass's frame_sync
    bool operator==(const PassRecord&) const = default;
};

// A far call to the sound driver's entry: AX to DX as the intro set them, and the word
// the intro leaves at offset 000Ch of the driver's segment for the driver.
struct DriverCall {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t driver_word = 0;
    bool operator==(const DriverCall&) const = default;
};

inline void PrintTo(const DriverCall& call, std::ostream* out) {
    char text[64];
    std::snprintf(text, sizeof text, "AX %04X BX %04X CX %04X DX %04X, word %04X", call.ax, call.bx,
                  call.cx, call.dx, call.driver_word);
    *out << text;
}

struct RunRecord {
    std::vector<PassRecord> passes;          // those that ended with frame_sync
    std::vector<uint8_t> text_at_exit_hold;  // 4,000 bytes
    std::vector<uint8_t> text_at_exit;
    std::vector<DriverCall> driver_calls;   // in order
    std::vector<uint8_t> preset_row_scans;  // the values written to CRTC register 08h
};

}  // namespace retrace::dos_test
