// Writes the page's link-preview picture and icon from a picture of the intro (a
// headless run's 320 x 200 indexed PNG): the preview the whole picture at twice its
// size, the icon its middle square, the sun over the skyline, at three times.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/indexed_png.h"
#include "output/output_file.h"

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 200;
constexpr uint32_t kIconSide = 64;
constexpr uint32_t kIconLeft = (kWidth - kIconSide) / 2;
constexpr uint32_t kIconTop = 82;

// The part of the picture from (left, top), width x height, each pixel scale x scale.
std::vector<uint8_t> scaled(const std::vector<uint8_t>& pixels, uint32_t left, uint32_t top,
                            uint32_t width, uint32_t height, uint32_t scale) {
    std::vector<uint8_t> out;
    out.reserve(size_t{width} * height * scale * scale);
    for (uint32_t y = 0; y < height * scale; ++y) {
        for (uint32_t x = 0; x < width * scale; ++x)
            out.push_back(pixels[(top + y / scale) * kWidth + left + x / scale]);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: retrace_page_pictures PICTURE.png PREVIEW.png ICON.png\n";
        return 2;
    }
    try {
        const image::IndexedPng picture = image::read_indexed_png(argv[1], kWidth, kHeight);
        output::write_file(
            argv[2], image::encode_indexed_png(kWidth * 2, kHeight * 2,
                                               scaled(picture.pixels, 0, 0, kWidth, kHeight, 2),
                                               picture.palette));
        output::write_file(argv[3],
                           image::encode_indexed_png(
                               kIconSide * 3, kIconSide * 3,
                               scaled(picture.pixels, kIconLeft, kIconTop, kIconSide, kIconSide, 3),
                               picture.palette));
    } catch (const std::exception& error) {
        std::cerr << "retrace_page_pictures: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
