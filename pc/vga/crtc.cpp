#include "pc/vga/crtc.h"

namespace retrace::pc {

namespace {

constexpr uint8_t kIndexMask = 0x1F;

// The BIOS parameter tables' CRTC values: 70 Hz, 449 lines, 400 displayed.
constexpr std::array<uint8_t, kCrtcRegisters> kText80x25{
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kGraphics320x200{
    0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};

}  // namespace

void Crtc::reset(uint8_t mode) {
    state_.registers = mode == 0x13 ? kGraphics320x200 : kText80x25;
    state_.index = 0;
}

uint8_t Crtc::read(uint16_t port) const {
    if (port == kCrtcIndex) return state_.index;
    return state_.index < kCrtcRegisters ? state_.registers[state_.index] : 0xFF;
}

void Crtc::write(uint16_t port, uint8_t value) {
    if (port == kCrtcIndex) {
        state_.index = value & kIndexMask;
    } else if (state_.index < kCrtcRegisters) {
        state_.registers[state_.index] = value;
    }
}

}  // namespace retrace::pc
