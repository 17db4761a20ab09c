// Where the VGA's beam is, and Input Status Register 1, which shows it.
//
// Port 3DAh, read: bit 3 vertical retrace, set during the retrace pulse; bit 0 display
// disabled, set while the beam is outside the displayed lines. (Bit 0 also shows each
// horizontal blanking interval on the chip; that 31 kHz flicker is not modelled, so
// the bit follows the vertical timing alone.)
// Both modes run 449 lines a frame: lines 0-399 displayed, the retrace pulse from line
// 412 for 2 lines. Mode 13h draws 800 dots a line at 25.175 MHz (70.086 Hz), mode 03h
// 900 dots at 28.322 MHz (70.087 Hz). A set refresh rate keeps these proportions.
// Every time is counted from the frame origin, the start of line 0 when the mode was
// set, so retrace start n lies at origin + start + n x period with no drift.
#pragma once

#include <array>
#include <cstdint>

#include "pc/time/clock.h"

namespace retrace::pc {

inline constexpr uint16_t kInputStatus1 = 0x3DA;
inline constexpr uint8_t kDisplayDisabled = 0x01;
inline constexpr uint8_t kVerticalRetrace = 0x08;

inline constexpr uint32_t kFrameLines = 449;
inline constexpr uint32_t kDisplayedLines = 400;
inline constexpr uint32_t kRetraceStartLine = 412;
inline constexpr uint32_t kRetraceLines = 2;

// A mode's frame period; refresh_hz 0 for the VGA's own rate, else that rate.
Time refresh_period(uint8_t mode, double refresh_hz);
double refresh_rate(uint8_t mode, double refresh_hz);

class Raster {
public:
    struct State {
        Time origin = 0;  // the start of line 0 after the last mode set
        Time period = 1;
        Time display_end = 0;    // from the start of a frame: line 400
        Time retrace_start = 0;  // line 412
        Time retrace_end = 0;    // line 414
        uint64_t retraces = 0;   // retrace starts since the origin
    };

    // Reads only: writes to 3DAh reach Feature Control, which is not modelled.
    static constexpr std::array<uint16_t, 1> kPorts{kInputStatus1};

    Raster() { reset(0, refresh_period(0x03, 0)); }
    // The beam restarts at line 0 at the given time.
    void reset(Time now, Time period);

    uint8_t read(Time now) const;  // Input Status 1
    // The first time after `now` at which the status reads differently.
    Time next_status_change(Time now) const;

    Time next_retrace_start() const {
        return state_.origin + state_.retrace_start + state_.retraces * state_.period;
    }
    // The beam has reached the next retrace start.
    void begin_retrace() { ++state_.retraces; }

    const State& state() const { return state_; }

private:
    State state_;
};

}  // namespace retrace::pc
