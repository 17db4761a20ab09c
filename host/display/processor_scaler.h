// Sharp scaling worked out on the processor, for a window without a graphics
// processor, where SDL would otherwise enlarge the whole picture and then scale all of
// it linearly. Each output pixel blends at most two source pixels across and two down,
// with the same weights along a whole column or row, so the scaling is a table of taps
// per direction; most rows and columns fall inside one enlarged source pixel and blend
// nothing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/display/scaling.h"
#include "host/display/scaling_mode.h"

namespace retrace::host {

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
// x rows.size() pixels with out_pitch pixels from one row to the next. The plain
// form of the scaling, every pixel through its taps.
void scale_pixels(std::span<const uint32_t> source, Size source_size, std::span<const Tap> columns,
                  std::span<const Tap> rows, uint32_t* out, int out_pitch);

// The whole factor by which `columns` repeat each of `source` pixels, each taking that
// many output pixels in turn and blending none; 0 when they do not.
int repetition_of(std::span<const Tap> columns, int source);

// Nearest sampling: every output pixel takes the source pixel under its centre.
std::vector<Tap> nearest_taps(int source, int destination);
// The taps of one direction for a scaling mode.
std::vector<Tap> scaling_taps(Scaling scaling, int source, int destination);

// Output rows [first, first + count).
struct RowRun {
    int first = 0, count = 0;
    bool operator==(const RowRun&) const = default;
};

// Sharp scaling into a picture that stays where it was drawn (the window's own
// pixels), pixel for pixel what scale_pixels gives with sharp_taps. It remembers the
// source it last drew from and draws again only the output rows whose source rows
// differ (a new palette changes them all). Where the width is a whole multiple of the
// source's, each row is widened by plain repetition, and a blended row is blended at
// the source's width first, then widened.
class SharpScaler {
public:
    // Draws `source` (source_size, row-major) scaled to `destination` into out, with
    // out_pitch pixels from one row to the next. Draws every row when `everything`, on
    // the first call and when a size changed. Returns the runs of rows drawn, in order.
    const std::vector<RowRun>& draw(std::span<const uint32_t> source, Size source_size,
                                    Size destination, uint32_t* out, int out_pitch,
                                    bool everything);

private:
    void set_sizes(Size source, Size destination);
    void draw_row(std::span<const uint32_t> source, int y, uint32_t* line, const uint32_t* above);
    void widen(const uint32_t* row, uint32_t* out) const;

    Size source_size_{}, destination_{};
    std::vector<Tap> columns_, rows_;
    int repeat_ = 0;  // the whole horizontal factor, or 0 when the columns need their taps
    std::vector<uint32_t> drawn_from_;  // the source of the last draw
    std::vector<bool> source_row_changed_;
    std::vector<uint32_t> blended_, upper_, lower_;
    std::vector<RowRun> runs_;
};

}  // namespace retrace::host
