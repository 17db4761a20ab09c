// Which frames of a recording show each refresh of the emulated display, and when.
//
// At the native rate every refresh is one frame and every frame is one refresh of the
// display's rate long, so that what reads the file finds a constant rate and counts the
// same frames (the emulated refreshes vary by a clock or so, and the first after power-on
// or a mode set is cut short; stamped to the PIT clock, a file would declare the clock's
// rate as its own). At a steady rate (60, 50 or 30 frames a second) frame k shows the
// refresh on the screen at k / rate seconds into the recording: at 60 against
// 70.086 Hz one refresh in seven is left out at even intervals, as a 60 Hz monitor under
// the window leaves it out (host/display/blank_grid counts both).
#pragma once

#include <cstdint>

#include "host/display/blank_grid.h"
#include "host/record/recording_span.h"
#include "pc/time/clock.h"

namespace retrace::host::record {

// The frames that show one refresh: `count` of them from `first_pts`, each `duration`
// long, in the plan's time base.
struct PlannedFrames {
    int64_t first_pts = 0;
    uint64_t count = 0;
    int64_t duration = 0;
};

// A rate or a time base, exactly.
struct Fraction {
    int numerator = 0;
    int denominator = 1;
};

// The display's own rate in mode 13h (refresh_hz 0) or the rate it was set to, as the
// fraction the file declares: 125875/1796 for the VGA's 70.086 Hz.
Fraction native_frame_rate(double refresh_hz);

class FramePlan {
public:
    // fps: 0 for the native rate, which is then `native_rate`.
    FramePlan(int fps, const RecordingSpan& span, Fraction native_rate);

    bool native() const { return fps_ == 0; }
    // The frames a second the file declares.
    Fraction rate() const { return native() ? native_rate_ : Fraction{fps_, 1}; }
    // Seconds a tick of the timestamps: one frame.
    Fraction time_base() const { return {rate().denominator, rate().numerator}; }

    // The refresh shown from `start` until `end`, both at or after the origin, the
    // recording's `index`th.
    PlannedFrames frames_for(uint64_t index, pc::Time start, pc::Time end) const;
    // The recording's length, in its time base.
    int64_t end_pts() const;
    // The recording's length in seconds, and a time in the time base in seconds.
    double seconds() const { return seconds_at(end_pts()); }
    double seconds_at(int64_t pts) const;

private:
    int fps_;
    Fraction native_rate_;
    RecordingSpan span_;
    BlankGrid frames_;
};

}  // namespace retrace::host::record
