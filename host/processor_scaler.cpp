#include "host/processor_scaler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace host {
namespace {

constexpr int kWeightOne = 256;

// Linear taps at output centres mapped to a grid of `grid` cells over the source,
// `cells_per_pixel` cells to a source pixel.
std::vector<Tap> linear_taps(int source, int destination, int cells_per_pixel) {
    const int grid = source * cells_per_pixel;
    std::vector<Tap> taps(static_cast<size_t>(destination));
    for (int i = 0; i < destination; ++i) {
        const double at = (i + 0.5) * grid / destination - 0.5;  // in grid cells
        const double cell = std::floor(at);
        const int left = std::clamp(static_cast<int>(cell), 0, grid - 1);
        const int right = std::clamp(static_cast<int>(cell) + 1, 0, grid - 1);
        const int first = left / cells_per_pixel;
        const int second = right / cells_per_pixel;
        int weight = 0;
        if (second != first) weight = static_cast<int>(std::lround((at - cell) * kWeightOne));
        if (weight >= kWeightOne) {
            taps[static_cast<size_t>(i)] = {second, 0};
        } else {
            taps[static_cast<size_t>(i)] = {first, weight};
        }
    }
    return taps;
}

uint32_t blend(uint32_t a, uint32_t b, int weight) {
    const uint32_t keep = static_cast<uint32_t>(kWeightOne - weight),
                   take = static_cast<uint32_t>(weight);
    const uint32_t red_blue = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * take) >> 8) & 0xFF00FF;
    const uint32_t green = (((a & 0x00FF00) * keep + (b & 0x00FF00) * take) >> 8) & 0x00FF00;
    return red_blue | green;
}

void expand_row(const uint32_t* row, std::span<const Tap> columns, uint32_t* out) {
    for (size_t x = 0; x < columns.size(); ++x) {
        const Tap& tap = columns[x];
        out[x] = tap.next_weight == 0 ? row[tap.first]
                                      : blend(row[tap.first], row[tap.first + 1], tap.next_weight);
    }
}

}  // namespace

std::vector<Tap> sharp_taps(int source, int destination) {
    if (source <= 0 || destination <= 0) return {};
    return linear_taps(source, destination, std::max(1, destination / source));
}

void scale_pixels(std::span<const uint32_t> source, Size source_size, std::span<const Tap> columns,
                  std::span<const Tap> rows, uint32_t* out, int out_pitch) {
    if (columns.empty() || rows.empty() ||
        source.size() < size_t(source_size.width) * source_size.height)
        return;
    // Source rows widened to the output's width, each made once while the output rows
    // run down the source: the last two are all that blending needs.
    std::array<std::vector<uint32_t>, 2> widened{std::vector<uint32_t>(columns.size()),
                                                 std::vector<uint32_t>(columns.size())};
    std::array<int, 2> widened_row{-1, -1};
    const auto widened_source_row = [&](int row) -> const uint32_t* {
        for (size_t i = 0; i < 2; ++i) {
            if (widened_row[i] == row) return widened[i].data();
        }
        const size_t older = widened_row[0] < widened_row[1] ? 0 : 1;
        expand_row(source.data() + size_t(row) * source_size.width, columns, widened[older].data());
        widened_row[older] = row;
        return widened[older].data();
    };

    const uint32_t* previous = nullptr;
    Tap previous_tap;
    for (size_t y = 0; y < rows.size(); ++y) {
        const Tap& tap = rows[y];
        uint32_t* line = out + y * static_cast<size_t>(out_pitch);
        if (previous != nullptr && previous_tap == tap) {
            std::memcpy(line, previous, columns.size() * sizeof(uint32_t));
        } else if (tap.next_weight == 0) {
            expand_row(source.data() + size_t(tap.first) * source_size.width, columns, line);
        } else {
            const uint32_t* upper = widened_source_row(tap.first);
            const uint32_t* lower = widened_source_row(tap.first + 1);
            for (size_t x = 0; x < columns.size(); ++x)
                line[x] = blend(upper[x], lower[x], tap.next_weight);
        }
        previous = line;
        previous_tap = tap;
    }
}

std::vector<Tap> nearest_taps(int source, int destination) {
    if (source <= 0 || destination <= 0) return {};
    std::vector<Tap> taps(static_cast<size_t>(destination));
    for (int i = 0; i < destination; ++i) {
        const int64_t centre = (int64_t{2} * i + 1) * source / (int64_t{2} * destination);
        taps[static_cast<size_t>(i)] = {static_cast<int>(centre), 0};
    }
    return taps;
}

std::vector<Tap> smooth_taps(int source, int destination) {
    if (source <= 0 || destination <= 0) return {};
    return linear_taps(source, destination, 1);
}

std::vector<Tap> scaling_taps(Scaling scaling, int source, int destination) {
    switch (scaling) {
        case Scaling::sharp: return sharp_taps(source, destination);
        case Scaling::nearest: return nearest_taps(source, destination);
        case Scaling::smooth: return smooth_taps(source, destination);
    }
    return {};
}

}  // namespace host
