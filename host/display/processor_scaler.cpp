#include "host/display/processor_scaler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace retrace::host {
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

// blend() over whole rows, a byte at a time: each channel is blended on its own, so
// this is the same, and in blocks of 16 bytes the compiler blends whole vectors.
void blend_bytes(const uint8_t* __restrict upper, const uint8_t* __restrict lower, int weight,
                 uint8_t* __restrict out, size_t count) {
    const auto keep = static_cast<uint16_t>(kWeightOne - weight);
    const auto take = static_cast<uint16_t>(weight);
    const auto one = [&](size_t i) {
        out[i] = static_cast<uint8_t>(
            (static_cast<uint16_t>(upper[i] * keep) + static_cast<uint16_t>(lower[i] * take)) >> 8);
    };
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        for (size_t j = i; j < i + 16; ++j) one(j);
    }
    for (; i < count; ++i) one(i);
}

void blend_rows(const uint32_t* upper, const uint32_t* lower, int weight, uint32_t* out,
                size_t count) {
    blend_bytes(reinterpret_cast<const uint8_t*>(upper), reinterpret_cast<const uint8_t*>(lower),
                weight, reinterpret_cast<uint8_t*>(out), count * sizeof(uint32_t));
}

// Each pixel `kFactor` times over; a constant factor lets the compiler store whole
// vectors.
template <int kFactor>
void repeat_each(const uint32_t* in, size_t count, uint32_t* out) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t pixel = in[i];
        for (int j = 0; j < kFactor; ++j) out[i * kFactor + j] = pixel;
    }
}

void repeat_each(const uint32_t* in, size_t count, int factor, uint32_t* out) {
    switch (factor) {
        case 1: std::memcpy(out, in, count * sizeof(uint32_t)); return;
        case 2: repeat_each<2>(in, count, out); return;
        case 3: repeat_each<3>(in, count, out); return;
        case 4: repeat_each<4>(in, count, out); return;
        case 5: repeat_each<5>(in, count, out); return;
        case 6: repeat_each<6>(in, count, out); return;
        default:
            for (size_t i = 0; i < count; ++i) std::fill_n(out + i * factor, factor, in[i]);
    }
}

}  // namespace

int repetition_of(std::span<const Tap> columns, int source) {
    const int destination = static_cast<int>(columns.size());
    if (source <= 0 || destination % source != 0) return 0;
    const int factor = destination / source;
    for (int x = 0; x < destination; ++x) {
        if (columns[size_t(x)] != Tap{x / factor, 0}) return 0;
    }
    return factor;
}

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
    // Made at the first blended row: many scalings blend none.
    std::array<std::vector<uint32_t>, 2> widened;
    std::array<int, 2> widened_row{-1, -1};
    const auto widened_source_row = [&](int row) -> const uint32_t* {
        for (size_t i = 0; i < 2; ++i) {
            if (widened_row[i] == row) return widened[i].data();
        }
        const size_t older = widened_row[0] < widened_row[1] ? 0 : 1;
        widened[older].resize(columns.size());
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

namespace {

// Linear filtering between pixel centres all the way, the edges holding their pixel.
std::vector<Tap> smooth_taps(int source, int destination) {
    if (source <= 0 || destination <= 0) return {};
    return linear_taps(source, destination, 1);
}

}  // namespace

std::vector<Tap> scaling_taps(Scaling scaling, int source, int destination) {
    switch (scaling) {
        case Scaling::sharp: return sharp_taps(source, destination);
        case Scaling::nearest: return nearest_taps(source, destination);
        case Scaling::smooth: return smooth_taps(source, destination);
    }
    return {};
}

const std::vector<RowRun>& SharpScaler::draw(std::span<const uint32_t> source, Size source_size,
                                             Size destination, uint32_t* out, int out_pitch,
                                             bool everything) {
    if (source_size != source_size_ || destination != destination_) {
        set_sizes(source_size, destination);
        everything = true;
    }
    runs_.clear();
    const size_t width = size_t(source_size.width);
    const size_t pixels = width * size_t(std::max(0, source_size.height));
    if (columns_.empty() || rows_.empty() || source.size() < pixels) return runs_;
    if (drawn_from_.size() != pixels) everything = true;
    if (everything) drawn_from_.resize(pixels);
    for (int row = 0; row < source_size.height; ++row) {
        const size_t at = size_t(row) * width;
        const bool changed =
            everything || std::memcmp(&source[at], &drawn_from_[at], width * sizeof(uint32_t)) != 0;
        source_row_changed_[size_t(row)] = changed;
        if (changed) std::memcpy(&drawn_from_[at], &source[at], width * sizeof(uint32_t));
    }

    const uint32_t* above = nullptr;  // the row above, when drawn in this call
    for (int y = 0; y < destination.height; ++y) {
        const Tap& tap = rows_[size_t(y)];
        const bool changed = source_row_changed_[size_t(tap.first)] ||
                             (tap.next_weight != 0 && source_row_changed_[size_t(tap.first) + 1]);
        if (!changed) {
            above = nullptr;
            continue;
        }
        uint32_t* line = out + size_t(y) * size_t(out_pitch);
        draw_row(source, y, line, above);
        if (above != nullptr) {
            ++runs_.back().count;
        } else {
            runs_.push_back({y, 1});
        }
        above = line;
    }
    return runs_;
}

void SharpScaler::set_sizes(Size source, Size destination) {
    source_size_ = source;
    destination_ = destination;
    columns_ = sharp_taps(source.width, destination.width);
    rows_ = sharp_taps(source.height, destination.height);
    repeat_ = repetition_of(columns_, source.width);
    drawn_from_.clear();
    source_row_changed_.assign(size_t(std::max(0, source.height)), true);
    blended_.resize(size_t(std::max(0, source.width)));
    upper_.resize(columns_.size());
    lower_.resize(columns_.size());
}

void SharpScaler::widen(const uint32_t* row, uint32_t* out) const {
    if (repeat_ != 0) {
        repeat_each(row, size_t(source_size_.width), repeat_, out);
    } else {
        expand_row(row, columns_, out);
    }
}

// Output row y; `above` is the row above when it was drawn in this call, whose pixels
// this one repeats when it has the same tap.
void SharpScaler::draw_row(std::span<const uint32_t> source, int y, uint32_t* line,
                           const uint32_t* above) {
    const Tap& tap = rows_[size_t(y)];
    if (above != nullptr && rows_[size_t(y) - 1] == tap) {
        std::memcpy(line, above, columns_.size() * sizeof(uint32_t));
        return;
    }
    const size_t width = size_t(source_size_.width);
    const uint32_t* upper = source.data() + size_t(tap.first) * width;
    if (tap.next_weight == 0) {
        widen(upper, line);
        return;
    }
    const uint32_t* lower = upper + width;
    if (repeat_ != 0) {
        // Repetition and blending commute: blending the source's pixels before widening
        // gives the same pixels for a fraction of the work.
        blend_rows(upper, lower, tap.next_weight, blended_.data(), width);
        widen(blended_.data(), line);
        return;
    }
    widen(upper, upper_.data());
    widen(lower, lower_.data());
    blend_rows(upper_.data(), lower_.data(), tap.next_weight, line, columns_.size());
}

}  // namespace retrace::host
