#include "pc/vga/raster.h"

#include <cmath>
#include <initializer_list>

namespace retrace::pc {

namespace {

struct DotTiming {
    uint64_t dots_per_line;
    uint64_t dot_clock_hz;
};

DotTiming dot_timing(uint8_t mode) {
    if (mode == 0x13) return {800, 25'175'000};
    return {900, 28'322'000};
}

Time line_offset(Time period, uint32_t line) { return period * line / kFrameLines; }

}  // namespace

Time refresh_period(uint8_t mode, double refresh_hz) {
    if (refresh_hz > 0) {
        return static_cast<Time>(
            std::llround(kPitHz * static_cast<double>(kOneClock) / refresh_hz));
    }
    const DotTiming timing = dot_timing(mode);
    // dots x lines x clocks in 64 bits: at most 900 x 449 x 1,193,182 x 2^20 < 2^59.
    const uint64_t numerator = timing.dots_per_line * kFrameLines * kPitHz * kOneClock;
    return (numerator + timing.dot_clock_hz / 2) / timing.dot_clock_hz;
}

double refresh_rate(uint8_t mode, double refresh_hz) {
    if (refresh_hz > 0) return refresh_hz;
    const DotTiming timing = dot_timing(mode);
    return static_cast<double>(timing.dot_clock_hz) /
           static_cast<double>(timing.dots_per_line * kFrameLines);
}

void Raster::reset(Time now, Time period) {
    state_ = State{};
    state_.origin = now;
    state_.period = period;
    state_.display_end = line_offset(period, kDisplayedLines);
    state_.retrace_start = line_offset(period, kRetraceStartLine);
    state_.retrace_end = line_offset(period, kRetraceStartLine + kRetraceLines);
}

uint8_t Raster::read(Time now) const {
    const Time phase = (now - state_.origin) % state_.period;
    uint8_t status = 0;
    if (phase >= state_.display_end) status |= kDisplayDisabled;
    if (phase >= state_.retrace_start && phase < state_.retrace_end) status |= kVerticalRetrace;
    return status;
}

Time Raster::next_status_change(Time now) const {
    const Time phase = (now - state_.origin) % state_.period;
    const Time frame_start = now - phase;
    for (const Time boundary : {state_.display_end, state_.retrace_start, state_.retrace_end}) {
        if (phase < boundary) return frame_start + boundary;
    }
    return frame_start + state_.period;
}

}  // namespace retrace::pc
