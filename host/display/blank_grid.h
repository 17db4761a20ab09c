// The blanks of a display that refreshes at a steady rate: the instants a whole number
// of its periods from one phase, in emulated time. How many fall within a refresh of
// the emulated display says how often that display shows it: a slower monitor under
// the window, the frames of a recording at a constant rate.
#pragma once

#include <cstdint>

#include "pc/time/clock.h"

namespace retrace::host {

class BlankGrid {
public:
    // hz: the display's rate; 0 (or not a finite rate above 0) when it is not known,
    // and then no blank falls anywhere.
    explicit BlankGrid(double hz);

    double hz() const { return hz_; }
    bool known() const { return microhertz_ != 0; }
    // One period, rounded down to a tick; 0 when the rate is not known.
    pc::Time period() const { return period_; }

    // A blank falls at `at`, and so at every whole period before and after it.
    void set_phase(pc::Time at) { phase_ = at; }
    pc::Time phase() const { return phase_; }

    // The blanks at or after `from` and before `to`, counted exactly: the rate is kept in
    // microhertz and the arithmetic in 128 bits, so no error adds up over a long run.
    uint64_t count_in(pc::Time from, pc::Time to) const;

private:
    // The blanks after the phase and at or before `at` (negative before the phase).
    __int128 blanks_by(__int128 at) const;

    double hz_;
    uint64_t microhertz_;
    pc::Time period_;
    pc::Time phase_ = 0;
};

}  // namespace retrace::host
