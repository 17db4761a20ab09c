// A picture of palette indices, row-major, one byte per pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace retrace::artwork {

class IndexedImage {
public:
    IndexedImage(int width, int height, uint8_t fill = 0)
        : width_(width), height_(height), pixels_(size_t(width) * size_t(height), fill) {}

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    uint8_t at(int x, int y) const { return pixels_.at(index(x, y)); }
    // Pixels outside the picture are ignored, so shapes may run over its edges.
    void set(int x, int y, uint8_t colour) {
        if (contains(x, y)) pixels_[index(x, y)] = colour;
    }
    void fill_rect(int x, int y, int width, int height, uint8_t colour);

    const std::vector<uint8_t>& pixels() const { return pixels_; }

private:
    size_t index(int x, int y) const { return size_t(y) * size_t(width_) + size_t(x); }

    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

inline void IndexedImage::fill_rect(int x, int y, int width, int height, uint8_t colour) {
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column) set(column, row, colour);
}

}  // namespace retrace::artwork
