#include "host/display/refresh_pacer.h"

#include <cmath>

namespace retrace::host {
namespace {

// A refresh this much shorter than the monitor's (rounding between two rates given
// as the same number) still counts as lasting a whole monitor period.
constexpr double kSameRateTolerance = 1e-4;

}  // namespace

RefreshPacer::RefreshPacer(double monitor_hz) : blanks_(monitor_hz) {}

double RefreshPacer::due_seconds(pc::Time at) const {
    const double since = at >= anchor_emulated_ ? pc::to_seconds(at - anchor_emulated_)
                                                : -pc::to_seconds(anchor_emulated_ - at);
    return anchor_wall_ + since;
}

pc::Time RefreshPacer::emulated_at(double wall_seconds) const {
    const double since = wall_seconds - anchor_wall_;
    const double ticks = std::fabs(since) * static_cast<double>(pc::kTicksPerSecond);
    const pc::Time offset = static_cast<pc::Time>(ticks);
    if (since >= 0) return anchor_emulated_ + offset;
    return offset >= anchor_emulated_ ? 0 : anchor_emulated_ - offset;
}

bool RefreshPacer::shown(pc::Time end, pc::Time next_end) const {
    if (!blanks_.known() || next_end <= end) return true;
    if (static_cast<double>(next_end - end) >=
        static_cast<double>(blanks_.period()) * (1 - kSameRateTolerance)) {
        return true;
    }
    return blanks_.count_in(end, next_end) > 0;
}

void RefreshPacer::monitor_blank_at(double wall_seconds) {
    if (blanks_.known()) blanks_.set_phase(emulated_at(wall_seconds));
}

void RefreshPacer::reanchor(pc::Time at, double wall_seconds) {
    // The monitor's blanks stay where they are on the wall clock; the one named is
    // moved on by whole periods so that it lies after the new anchor.
    double blank_wall = due_seconds(blanks_.phase());
    const double monitor_hz = blanks_.hz();
    if (monitor_hz > 0 && blank_wall < wall_seconds) {
        blank_wall += std::ceil((wall_seconds - blank_wall) * monitor_hz) / monitor_hz;
    }
    anchor_emulated_ = at;
    anchor_wall_ = wall_seconds;
    blanks_.set_phase(emulated_at(blank_wall));
}

}  // namespace retrace::host
