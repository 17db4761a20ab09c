#include "tools/artwork/palette.h"

#include <algorithm>
#include <cmath>

namespace retrace::artwork {

namespace {

uint8_t mix_level(uint8_t a, uint8_t b, double t) {
    const long level = std::lround(a + (b - a) * t);
    return uint8_t(std::clamp(level, 0L, long{kMaxLevel}));
}

}  // namespace

Rgb mix(Rgb a, Rgb b, double t) {
    return {mix_level(a.r, b.r, t), mix_level(a.g, b.g, t), mix_level(a.b, b.b, t)};
}

void fill_ramp(Palette& palette, int first, int count, std::initializer_list<Rgb> stops) {
    const int segments = int(stops.size()) - 1;
    for (int i = 0; i < count; ++i) {
        const double position = count > 1 ? double(i) / (count - 1) * segments : 0.0;
        const int segment = std::min(int(position), segments - 1);
        palette.at(size_t(first + i)) =
            mix(stops.begin()[segment], stops.begin()[segment + 1], position - segment);
    }
}

}  // namespace retrace::artwork
