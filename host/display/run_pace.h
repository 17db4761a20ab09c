// The pace of a run shown in real time, the same for the window and the page: emulated
// time follows the wall clock from the first refresh on (letting time slip when the
// host fell far behind), F9 pauses at the end of a refresh and resumes, F8 runs one
// refresh and pauses, and F7 runs the PC unpaced while it is down. Each host asks it
// what to do at a refresh's end and does it in its own way.
#pragma once

#include <cstdint>
#include <optional>

#include "host/display/refresh_pacer.h"
#include "pc/time/clock.h"

namespace retrace::host {

class RunPace {
public:
    // monitor_hz: as RefreshPacer's.
    explicit RunPace(double monitor_hz) : pacer_(monitor_hz) {}

    // Paused, resumes; running, pauses at the end of the refresh.
    void pause_key();
    // Runs one refresh and pauses at its end.
    void step_key();
    // F7 down or up (or the focus gone, which lets it up).
    void fast_key(bool down) { fast_held_ = down; }

    // At a refresh's end: whether F7 went down or up since the last one; fast() then
    // says which. Back from a fast run, emulated time follows the wall clock from `now`.
    bool take_fast_change(pc::Time now, double wall_seconds);
    bool fast() const { return fast_; }
    // Whether the run is to pause at the end of this refresh, asked once.
    bool take_pause_wanted();

    // The wall time at which the refresh that ended at `end` is due, `wall_seconds`
    // being now. The first refresh anchors the run there, so that the power-on before it
    // is not waited for and the first picture is shown as soon as it is drawn; a refresh
    // due too long ago anchors it again (counted by reanchors()).
    double due_seconds(pc::Time end, double wall_seconds);
    uint64_t reanchors() const { return reanchors_; }

    // Running fast, the picture is shown at about a monitor's rate, so that the
    // emulation, not the display, takes the time.
    bool fast_show_due(double wall_seconds) const;
    void fast_shown(double wall_seconds) { last_fast_show_ = wall_seconds; }

    // Emulation stands still from here until resume(): paused at a moment or by a key.
    void hold() { holding_ = true; }
    bool holding() const { return holding_; }
    // Emulated time `now` is due at this wall time from here on: after a pause.
    void resume(pc::Time now, double wall_seconds);

    RefreshPacer& pacer() { return pacer_; }
    const RefreshPacer& pacer() const { return pacer_; }

private:
    void reanchor(pc::Time at, double wall_seconds);

    RefreshPacer pacer_;
    bool anchored_ = false;
    bool holding_ = false;
    bool pause_wanted_ = false;             // pause at the end of the next refresh (F9, F8)
    bool fast_held_ = false;                // F7 is down
    bool fast_ = false;                     // the refreshes run unpaced
    std::optional<double> last_fast_show_;  // wall seconds of the fast run's last picture
    uint64_t reanchors_ = 0;
};

}  // namespace retrace::host
