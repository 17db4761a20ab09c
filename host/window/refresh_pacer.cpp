#include "host/window/refresh_pacer.h"

#include <cmath>

namespace host::window {
namespace {

constexpr uint64_t kTicksPerSecond = uint64_t{pc::kPitHz} << pc::kFractionBits;
constexpr uint64_t kMicro = 1'000'000;

// A refresh this much shorter than the monitor's (rounding between two rates given
// as the same number) still counts as lasting a whole monitor period.
constexpr double kSameRateTolerance = 1e-4;

// Floor division for the signed 128-bit products below.
__int128 floor_divide(__int128 numerator, __int128 denominator) {
    __int128 quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
    return quotient;
}

}  // namespace

RefreshPacer::RefreshPacer(double monitor_hz)
    : monitor_hz_(std::isfinite(monitor_hz) && monitor_hz > 0 ? monitor_hz : 0),
      monitor_microhertz_(static_cast<uint64_t>(std::llround(monitor_hz_ * kMicro))),
      monitor_period_(monitor_microhertz_ == 0 ? 0
                                               : kTicksPerSecond * kMicro / monitor_microhertz_) {}

double RefreshPacer::due_seconds(pc::Time at) const {
    const double since = at >= anchor_emulated_ ? pc::to_seconds(at - anchor_emulated_)
                                                : -pc::to_seconds(anchor_emulated_ - at);
    return anchor_wall_ + since;
}

pc::Time RefreshPacer::emulated_at(double wall_seconds) const {
    const double since = wall_seconds - anchor_wall_;
    const double ticks = std::fabs(since) * static_cast<double>(kTicksPerSecond);
    const pc::Time offset = static_cast<pc::Time>(ticks);
    if (since >= 0) return anchor_emulated_ + offset;
    return offset >= anchor_emulated_ ? 0 : anchor_emulated_ - offset;
}

bool RefreshPacer::shown(pc::Time end, pc::Time next_end) const {
    if (monitor_microhertz_ == 0 || next_end <= end) return true;
    if (static_cast<double>(next_end - end) >=
        static_cast<double>(monitor_period_) * (1 - kSameRateTolerance)) {
        return true;
    }
    // Blanks fall at blank_phase_ + k x monitor period; count those at or before a time.
    const auto blanks_by = [this](__int128 at) {
        return floor_divide((at - static_cast<__int128>(blank_phase_)) * monitor_microhertz_,
                            static_cast<__int128>(kTicksPerSecond) * kMicro);
    };
    return blanks_by(static_cast<__int128>(next_end) - 1) >
           blanks_by(static_cast<__int128>(end) - 1);
}

void RefreshPacer::monitor_blank_at(double wall_seconds) {
    if (monitor_microhertz_ != 0) blank_phase_ = emulated_at(wall_seconds);
}

void RefreshPacer::reanchor(pc::Time at, double wall_seconds) {
    // The monitor's blanks stay where they are on the wall clock; the one named is
    // moved on by whole periods so that it lies after the new anchor.
    double blank_wall = due_seconds(blank_phase_);
    if (monitor_hz_ > 0 && blank_wall < wall_seconds) {
        blank_wall += std::ceil((wall_seconds - blank_wall) * monitor_hz_) / monitor_hz_;
    }
    anchor_emulated_ = at;
    anchor_wall_ = wall_seconds;
    blank_phase_ = emulated_at(blank_wall);
}

}  // namespace host::window
