// make_icon PICTURE SIZE OUT.png: the program's icon, the title's first letter cut from
// the intro's picture (data/picture.png) and enlarged to SIZE x SIZE pixels, each taking
// the colour of the picture's pixel under its centre.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

#include "image/indexed_png.h"

namespace {

constexpr uint32_t kPictureWidth = 320;
constexpr uint32_t kPictureHeight = 200;
// The square of the picture around the title's first letter.
constexpr uint32_t kCutLeft = 0;
constexpr uint32_t kCutTop = 20;
constexpr uint32_t kCutSide = 58;

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes the program's icon from the intro's picture."};
    std::string picture_path, out_path;
    uint32_t size = 0;
    app.add_option("PICTURE", picture_path, "the intro's picture (data/picture.png)")->required();
    app.add_option("SIZE", size, "the icon's width and height in pixels")
        ->required()
        ->check(CLI::Range(16, 512));
    app.add_option("OUT", out_path, "the PNG file to write")->required();
    CLI11_PARSE(app, argc, argv);

    const retrace::Result<retrace::image::IndexedPng> picture =
        retrace::image::read_indexed_png(picture_path, kPictureWidth, kPictureHeight);
    if (!picture) {
        std::cerr << "make_icon: " << picture.refusal().message << '\n';
        return 1;
    }
    std::vector<uint8_t> icon(static_cast<size_t>(size) * size);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const uint32_t from_x = kCutLeft + (2 * x + 1) * kCutSide / (2 * size);
            const uint32_t from_y = kCutTop + (2 * y + 1) * kCutSide / (2 * size);
            icon[static_cast<size_t>(y) * size + x] =
                picture->pixels[static_cast<size_t>(from_y) * kPictureWidth + from_x];
        }
    }
    const retrace::Result<std::string> png =
        retrace::image::encode_indexed_png(size, size, icon, picture->palette);
    if (!png) {
        std::cerr << "make_icon: " << png.refusal().message << '\n';
        return 1;
    }
    std::ofstream(out_path, std::ios::binary) << *png;
    return 0;
}
