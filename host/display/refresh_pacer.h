// Emulated refreshes against the wall clock and the monitor.
//
// Emulated time follows the wall clock: the refresh that ends at emulated time t is due
// at the wall time the run's anchor maps t to, computed from t itself every time, so
// no error adds up however long the run. A monitor slower than the emulated display
// cannot show every refresh; it shows the last one that has ended at each of its own
// refreshes (vertical blanks), so a refresh is shown when a monitor blank falls between
// its end and the next refresh's end. At 60 Hz against 70 Hz that leaves out one refresh
// in seven at even intervals, never two in a row; at the emulated rate or faster every
// refresh is shown.
#pragma once

#include <cstdint>

#include "host/display/blank_grid.h"
#include "pc/time/clock.h"

namespace retrace::host {

class RefreshPacer {
public:
    // monitor_hz: the monitor's refresh rate; 0 when it is not known, and then every
    // refresh is shown.
    explicit RefreshPacer(double monitor_hz);

    // Wall seconds from the run's start at which emulated time `at` is due.
    double due_seconds(pc::Time at) const;
    // Emulated time due at that wall time.
    pc::Time emulated_at(double wall_seconds) const;

    // Whether the monitor shows the refresh shown from `end` until `next_end`.
    bool shown(pc::Time end, pc::Time next_end) const;

    // A monitor blank seen at this wall time (a present that waited for it returned):
    // the monitor's blanks fall on its rate's grid through this moment.
    void monitor_blank_at(double wall_seconds);

    // From now on emulated time `at` is due at this wall time: after a pause, or after
    // the host fell behind by more than it could make up.
    void reanchor(pc::Time at, double wall_seconds);

    double monitor_hz() const { return blanks_.hz(); }

private:
    BlankGrid blanks_;  // the monitor's, in emulated time
    pc::Time anchor_emulated_ = 0;
    double anchor_wall_ = 0;
};

}  // namespace retrace::host
