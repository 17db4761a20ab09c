// The VGA: the DAC, the CRT controller and the raster, each answering its own ports,
// and the mode the BIOS last set. The two framebuffers are plain memory, mode 13h's
// 64,000 bytes at A0000h (chain-4, one byte a pixel, row after row) and the text cells
// at B8000h; the sequencer, graphics and attribute controllers keep the standard values
// of those two modes and have no ports here.
//
// Port 3CCh, read: Miscellaneous Output, the BIOS's value for the mode.
#pragma once

#include <array>
#include <cstdint>

#include "pc/time/clock.h"
#include "pc/vga/crtc.h"
#include "pc/vga/dac.h"
#include "pc/vga/raster.h"

namespace retrace::pc {

inline constexpr uint16_t kMiscOutputRead = 0x3CC;

class Vga {
public:
    // The VGA's own port; its parts list theirs.
    static constexpr std::array<uint16_t, 1> kPorts{kMiscOutputRead};

    Vga() { reset(0x03, 0, refresh_period(0x03, 0)); }

    // A mode set: the mode's register values, the beam back at line 0 now.
    void reset(uint8_t mode, Time now, Time period);

    uint8_t mode() const { return mode_; }
    uint8_t misc_output() const;
    Dac& dac() { return dac_; }
    const Dac& dac() const { return dac_; }
    Crtc& crtc() { return crtc_; }
    const Crtc& crtc() const { return crtc_; }
    Raster& raster() { return raster_; }
    const Raster& raster() const { return raster_; }

private:
    uint8_t mode_ = 0x03;
    Dac dac_;
    Crtc crtc_;
    Raster raster_;
};

}  // namespace retrace::pc
