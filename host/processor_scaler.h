// Sharp scaling worked out on the processor, for SDL's software renderer, which would
// otherwise enlarge the whole picture and then scale all of it linearly. Each output
// pixel blends at most two source pixels across and two down, with the same weights
// along a whole column or row, so the scaling is a table of taps per direction; most
// rows and columns fall inside one enlarged source pixel and blend nothing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/scaling.h"
#include "host/scaling_mode.h"

namespace host {

// One output column or row: source pixel `first`, blended with the next one by
// `next_weight` / 256.
struct Tap {
    int first = 0;
    int next_weight = 0;  // 0 to 255
    bool operator==(const Tap&) const = default;
};

// The taps of one direction, `source` pixels onto `destination`, as if the source were
// first enlarged by the largest whole factor that stays within the destination
// (nearest), then fitted linearly: only output pixels across a boundary between two
// source pixels blend. Without room for an enlargement it is plain linear scaling.
std::vector<Tap> sharp_taps(int source, int destination);

// Scales 0x00RRGGBB pixels: source is source_size, row-major; out has columns.size()
// x rows.size() pixels with out_pitch pixels from one row to the next.
void scale_pixels(std::span<const uint32_t> source, Size source_size, std::span<const Tap> columns,
                  std::span<const Tap> rows, uint32_t* out, int out_pitch);

// Nearest sampling: every output pixel takes the source pixel under its centre.
std::vector<Tap> nearest_taps(int source, int destination);
// Linear filtering between pixel centres all the way, the edges holding their pixel.
std::vector<Tap> smooth_taps(int source, int destination);
// The taps of one direction for a scaling mode.
std::vector<Tap> scaling_taps(Scaling scaling, int source, int destination);

}  // namespace host
