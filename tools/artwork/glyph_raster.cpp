#include "tools/artwork/glyph_raster.h"

#include <numeric>
#include <stdexcept>
#include <string>

namespace retrace::artwork {

namespace {

// u and v run from 0 at the cell's left and top edge to 1 at its right and bottom edge;
// s is the spread of the diagonal edge.
bool top_left(double u, double v, double s) { return u + v <= 1.0 + s; }
bool top_right(double u, double v, double s) { return u - v >= -s; }
bool bottom_left(double u, double v, double s) { return v - u >= -s; }
bool bottom_right(double u, double v, double s) { return u + v >= 1.0 - s; }

bool cell_covers(char cell, double u, double v, double s) {
    switch (cell) {
        case '.': return false;
        case '#': return true;
        case '7': return top_left(u, v, s);
        case '9': return top_right(u, v, s);
        case '1': return bottom_left(u, v, s);
        case '3': return bottom_right(u, v, s);
        case 'v': return bottom_left(u, v, s) || bottom_right(u, v, s);
        case '^': return top_left(u, v, s) || top_right(u, v, s);
        case 'V': return top_left(u, v, s) && top_right(u, v, s);
        case 'A': return bottom_left(u, v, s) && bottom_right(u, v, s);
        default: throw std::invalid_argument(std::string("unknown design cell '") + cell + "'");
    }
}

}  // namespace

int CellSizes::width() const {
    return std::accumulate(column_widths.begin(), column_widths.end(), 0);
}
int CellSizes::height() const { return std::accumulate(row_heights.begin(), row_heights.end(), 0); }

bool touches_ink(const InkMask& mask, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (mask.ink(x + dx, y + dy)) return true;
    return false;
}

InkMask rasterise(const GlyphDesign& design, const CellSizes& sizes) {
    InkMask mask(sizes.width(), sizes.height());
    int top = 0;
    for (int row = 0; row < kDesignRows; ++row) {
        const int height = sizes.row_heights[size_t(row)];
        if (design.rows[size_t(row)].size() != size_t(kDesignColumns))
            throw std::invalid_argument(std::string("design row of the wrong width for '") +
                                        design.character + "'");
        int left = 0;
        for (int column = 0; column < kDesignColumns; ++column) {
            const int width = sizes.column_widths[size_t(column)];
            const char cell = design.rows[size_t(row)][size_t(column)];
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (cell_covers(cell, (x + 0.5) / width, (y + 0.5) / height,
                                    sizes.diagonal_spread))
                        mask.set_ink(left + x, top + y);
            left += width;
        }
        top += height;
    }
    return mask;
}

}  // namespace retrace::artwork
