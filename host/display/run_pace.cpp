#include "host/display/run_pace.h"

namespace retrace::host {
namespace {

// Further behind than this (the machine was suspended, a window move held the event
// loop, a page in the background, whose animation frames stop), the run lets the time
// go instead of racing to catch up.
constexpr double kLatenessLimitSeconds = 0.25;

// Running fast, the picture is shown at about a monitor's rate.
constexpr double kFastShowSeconds = 1.0 / 60;

}  // namespace

void RunPace::pause_key() {
    if (holding_) {
        holding_ = false;
    } else {
        pause_wanted_ = true;
    }
}

void RunPace::step_key() {
    pause_wanted_ = true;
    holding_ = false;
}

bool RunPace::take_fast_change(pc::Time now, double wall_seconds) {
    if (fast_held_ == fast_) return false;
    fast_ = fast_held_;
    if (!fast_) reanchor(now, wall_seconds);
    return true;
}

bool RunPace::take_pause_wanted() {
    const bool wanted = pause_wanted_;
    pause_wanted_ = false;
    return wanted;
}

double RunPace::due_seconds(pc::Time end, double wall_seconds) {
    if (!anchored_) reanchor(end, wall_seconds);
    const double due = pacer_.due_seconds(end);
    if (wall_seconds <= due + kLatenessLimitSeconds) return due;
    reanchor(end, wall_seconds);
    ++reanchors_;
    return wall_seconds;
}

bool RunPace::fast_show_due(double wall_seconds) const {
    return !last_fast_show_ || wall_seconds - *last_fast_show_ >= kFastShowSeconds;
}

void RunPace::resume(pc::Time now, double wall_seconds) {
    holding_ = false;
    reanchor(now, wall_seconds);
    last_fast_show_.reset();
}

void RunPace::reanchor(pc::Time at, double wall_seconds) {
    pacer_.reanchor(at, wall_seconds);
    anchored_ = true;
}

}  // namespace retrace::host
