#include "pc/vga/vga.h"

namespace retrace::pc {

namespace {
constexpr uint8_t kMiscOutputText = 0x67;      // 28 MHz dots, colour addresses
constexpr uint8_t kMiscOutputGraphics = 0x63;  // 25 MHz dots, colour addresses
}  // namespace

void Vga::reset(uint8_t mode, Time now, Time period) {
    mode_ = mode;
    crtc_.reset(mode);
    raster_.reset(now, period);
}

uint8_t Vga::misc_output() const { return mode_ == 0x13 ? kMiscOutputGraphics : kMiscOutputText; }

}  // namespace retrace::pc
