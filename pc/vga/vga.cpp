#include "pc/vga/vga.h"

namespace pc {

namespace {
constexpr uint8_t kMiscOutputText = 0x67;      // 28 MHz dots, colour addresses
constexpr uint8_t kMiscOutputGraphics = 0x63;  // 25 MHz dots, colour addresses
}  // namespace

void Vga::reset(uint8_t mode, Time now, Time period) {
    mode_ = mode;
    crtc_.reset(mode);
    raster_.reset(now, period);
}

uint8_t Vga::read(uint16_t port, Time now) {
    switch (port) {
        case kInputStatus1: return raster_.read(now);
        case kCrtcIndex:
        case kCrtcData: return crtc_.read(port);
        case kDacPixelMask:
        case kDacReadIndex:
        case kDacWriteIndex:
        case kDacData: return dac_.read(port);
        case kMiscOutputRead: return mode_ == 0x13 ? kMiscOutputGraphics : kMiscOutputText;
        default: return 0xFF;
    }
}

void Vga::write(uint16_t port, uint8_t value) {
    switch (port) {
        case kCrtcIndex:
        case kCrtcData: crtc_.write(port, value); break;
        case kDacPixelMask:
        case kDacReadIndex:
        case kDacWriteIndex:
        case kDacData: dac_.write(port, value); break;
        default: break;  // Feature Control at 3DAh and the unmodelled controllers
    }
}

}  // namespace pc
