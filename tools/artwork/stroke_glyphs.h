// The scroller font's letters as pen strokes: each glyph a few lines drawn through the
// points of a grid of 5 columns by 7 rows with a pen wider than it is tall, so stems,
// bars and slanted strokes all come out with the same weight.
#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "tools/artwork/glyph_raster.h"

namespace retrace::artwork {

struct StrokePoint {
    double x;  // 0 the left stem, 4 the right
    double y;  // 0 the top bar, 6 the baseline
};

// One line through its points, in order.
using Stroke = std::vector<StrokePoint>;

struct StrokeGlyph {
    char character;
    std::vector<Stroke> strokes;
};

// Every printable character of the font, in glyph order.
std::span<const StrokeGlyph> stroke_glyphs();

// Where the pen's centre goes and how big the pen is, in pixels.
struct PenLayout {
    double left;         // pen centre at grid column 0
    double top;          // pen centre at grid row 0
    double column_step;  // pixels from one grid column to the next
    double row_step;
    double half_width;   // the pen reaches this far left and right of its centre
    double half_height;  // and this far up and down
};

// A pixel is ink when the pen, moved along a stroke, covers its centre.
InkMask rasterise_strokes(const StrokeGlyph& glyph, const PenLayout& pen, int width, int height);

}  // namespace retrace::artwork
