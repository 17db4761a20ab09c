// Which frames of a recording show each refresh of the emulated display, and when.
//
// At the native rate every refresh is one frame, stamped with the emulated time at which
// it began, to the PIT clock. At a steady rate (60, 50 or 30 frames a second) frame k
// shows the refresh on the screen at k / rate seconds into the recording: at 60 against
// 70.086 Hz one refresh in seven is left out at even intervals, as a 60 Hz monitor under
// the window leaves it out (host/blank_grid counts both).
#pragma once

#include <cstdint>

#include "host/blank_grid.h"
#include "pc/time/clock.h"

namespace host::record {

// The frames that show one refresh: `count` of them from `first_pts`, each `duration`
// long, in the plan's time base.
struct PlannedFrames {
    int64_t first_pts = 0;
    uint64_t count = 0;
    int64_t duration = 0;
};

class FramePlan {
public:
    // fps: 0 for the native rate; origin: the emulated time at which the recording begins.
    FramePlan(int fps, pc::Time origin);

    bool native() const { return fps_ == 0; }
    // One tick of the timestamps is 1 / time_base_denominator() seconds: the PIT clock at
    // the native rate, one frame at a steady one.
    int time_base_denominator() const;

    // The refresh shown from `start` until `end`, both at or after the origin.
    PlannedFrames frames_for(pc::Time start, pc::Time end) const;
    // The recording's length, in its time base, when its last refresh ends at `end`.
    int64_t end_pts(pc::Time end) const;
    // The recording's length in seconds.
    double seconds(pc::Time end) const;

private:
    int64_t clocks_since_origin(pc::Time at) const;

    int fps_;
    pc::Time origin_;
    BlankGrid frames_;
};

}  // namespace host::record
