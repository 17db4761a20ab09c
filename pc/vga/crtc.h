// The VGA's CRT controller, at its colour addresses.
//
// Port 3D4h: index of the register that 3D5h reaches (bits 0-4), read back as written.
// Port 3D5h: the indexed register, 00h-18h; other indices read FFh and ignore writes.
// Registers the machine acts on:
//   08h Preset Row Scan: bits 0-4 the scan line at which the top character row starts
//       after each vertical retrace; bits 5-6 byte panning.
//   0Ah Cursor Start: bits 0-4 first scan line of the cursor, bit 5 cursor off.
//   0Bh Cursor End: bits 0-4 last scan line.
//   0Eh/0Fh Cursor Location high/low: the character cell, counted from the screen start.
// The others hold the values the BIOS loads for the mode; the raster's timing is that
// of those standard values and does not follow later writes to them.
#pragma once

#include <array>
#include <cstdint>

namespace retrace::pc {

inline constexpr uint16_t kCrtcIndex = 0x3D4;
inline constexpr uint16_t kCrtcData = 0x3D5;

inline constexpr uint8_t kPresetRowScan = 0x08;
inline constexpr uint8_t kCursorStart = 0x0A;
inline constexpr uint8_t kCursorEnd = 0x0B;
inline constexpr uint8_t kCursorLocationHigh = 0x0E;
inline constexpr uint8_t kCursorLocationLow = 0x0F;

inline constexpr uint8_t kCrtcRegisters = 0x19;
inline constexpr uint8_t kRowScanMask = 0x1F;
inline constexpr uint8_t kCursorOff = 0x20;

class Crtc {
public:
    struct State {
        std::array<uint8_t, kCrtcRegisters> registers{};
        uint8_t index = 0;
    };

    static constexpr std::array<uint16_t, 2> kPorts{kCrtcIndex, kCrtcData};

    Crtc() { reset(0x03); }
    // The register values the BIOS loads for mode 03h or 13h.
    void reset(uint8_t mode);

    uint8_t read(uint16_t port) const;
    void write(uint16_t port, uint8_t value);

    uint8_t index() const { return state_.index; }
    uint8_t reg(uint8_t number) const { return state_.registers[number]; }
    void set_reg(uint8_t number, uint8_t value) { state_.registers[number] = value; }

    uint16_t cursor_location() const {
        return static_cast<uint16_t>(reg(kCursorLocationHigh) << 8 | reg(kCursorLocationLow));
    }
    void set_cursor_location(uint16_t cell) {
        set_reg(kCursorLocationHigh, static_cast<uint8_t>(cell >> 8));
        set_reg(kCursorLocationLow, static_cast<uint8_t>(cell));
    }

private:
    State state_;
};

}  // namespace retrace::pc
