#include "host/display/blank_grid.h"

#include <cmath>

namespace retrace::host {
namespace {

constexpr uint64_t kMicro = 1'000'000;

// Floor division for the signed 128-bit products below.
__int128 floor_divide(__int128 numerator, __int128 denominator) {
    __int128 quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
    return quotient;
}

}  // namespace

BlankGrid::BlankGrid(double hz)
    : hz_(std::isfinite(hz) && hz > 0 ? hz : 0),
      microhertz_(static_cast<uint64_t>(std::llround(hz_ * kMicro))),
      period_(microhertz_ == 0 ? 0 : pc::kTicksPerSecond * kMicro / microhertz_) {}

__int128 BlankGrid::blanks_by(__int128 at) const {
    return floor_divide((at - static_cast<__int128>(phase_)) * microhertz_,
                        static_cast<__int128>(pc::kTicksPerSecond) * kMicro);
}

uint64_t BlankGrid::count_in(pc::Time from, pc::Time to) const {
    if (microhertz_ == 0 || to <= from) return 0;
    return static_cast<uint64_t>(blanks_by(static_cast<__int128>(to) - 1) -
                                 blanks_by(static_cast<__int128>(from) - 1));
}

}  // namespace retrace::host
