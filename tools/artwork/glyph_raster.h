// Turns a letter design into pixels: which pixels of a glyph are ink.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/artwork/glyph_designs.h"

namespace retrace::artwork {

class InkMask {
public:
    InkMask(int width, int height) : width_(width), height_(height), ink_(size_t(width * height)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    // Pixels outside the mask are never ink, so edge tests need no bounds checks.
    bool ink(int x, int y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_ && ink_[size_t(y * width_ + x)];
    }
    void set_ink(int x, int y) { ink_.at(size_t(y * width_ + x)) = 1; }

private:
    int width_;
    int height_;
    std::vector<uint8_t> ink_;
};

// True when the pixel or one of its eight neighbours is ink: the pixels that an outline
// one pixel wide covers, together with the ink itself.
bool touches_ink(const InkMask& mask, int x, int y);

// The size in pixels of each design column and row. Unequal sizes let the stems and
// bars be heavier than the counters between them.
struct CellSizes {
    std::array<int, kDesignColumns> column_widths;
    std::array<int, kDesignRows> row_heights;
    // How far a triangle's diagonal edge moves out from the cell's diagonal, as a
    // fraction of the cell. A run of triangles one cell wide makes a thin slanted stroke;
    // moving the edges out gives it the weight of the upright stems.
    double diagonal_spread = 0.0;

    int width() const;
    int height() const;
};

// A pixel belongs to a triangle cell when its centre lies on the filled side of the
// cell's diagonal (moved out by the spread), so diagonal strokes join up from cell to cell.
InkMask rasterise(const GlyphDesign& design, const CellSizes& sizes);

}  // namespace retrace::artwork
