// Compares a capture of the window with the picture of the same moment from a headless
// run: the picture must stand where the window's scaling puts it and everything around
// it must be black. From a window of whole-number nearest scaling every source pixel
// must be a block of identical screen pixels; with --sharp (a window of sharp scaling
// drawn by the processor) the picture must be the plain form of the sharp scaling,
// host/display/processor_scaler's scale_pixels, pixel for pixel.
//   window_capture_check CAPTURE.png PICTURE.png [--square-pixels] [--sharp]
// Exit code 0 when they agree, 1 with the first difference otherwise, 2 for bad input.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/display/processor_scaler.h"
#include "host/display/scaling.h"

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

std::optional<Image> read_png(const char* path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path) == 0) {
        std::fprintf(stderr, "%s: %s\n", path, image.message);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGB;
    Image result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "%s: %s\n", path, image.message);
        return std::nullopt;
    }
    return result;
}

}  // namespace

// The picture as 0x00RRGGBB pixels.
std::vector<uint32_t> pixels_of(const Image& image) {
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* rgb = &image.rgb[i * 3];
        pixels[i] = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
    }
    return pixels;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: window_capture_check CAPTURE.png PICTURE.png "
                     "[--square-pixels] [--sharp]\n");
        return 2;
    }
    bool square = false, sharp = false;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--square-pixels") {
            square = true;
        } else if (option == "--sharp") {
            sharp = true;
        } else {
            std::fprintf(stderr, "window_capture_check: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const std::optional<Image> capture = read_png(argv[1]);
    const std::optional<Image> picture = read_png(argv[2]);
    if (!capture || !picture) return 2;

    using namespace retrace::host;
    const Size source{picture->width, picture->height};
    const Rect rect =
        picture_rect(source, {capture->width, capture->height}, PictureShape{square, !sharp});
    std::vector<uint32_t> scaled;
    int across = 0, down = 0;
    if (sharp) {
        scaled.resize(size_t(rect.width) * rect.height);
        scale_pixels(pixels_of(*picture), source, sharp_taps(source.width, rect.width),
                     sharp_taps(source.height, rect.height), scaled.data(), rect.width);
        std::printf("picture %dx%d at %d,%d in %dx%d, sharp\n", rect.width, rect.height, rect.x,
                    rect.y, capture->width, capture->height);
    } else {
        if (rect.width % source.width != 0 || rect.height % source.height != 0) {
            std::fprintf(stderr,
                         "the picture's place %dx%d+%d+%d is no whole-number scale of %dx%d\n",
                         rect.width, rect.height, rect.x, rect.y, source.width, source.height);
            return 2;
        }
        across = rect.width / source.width;
        down = rect.height / source.height;
        std::printf("picture %dx%d at %d,%d in %dx%d: each pixel %d x %d\n", rect.width,
                    rect.height, rect.x, rect.y, capture->width, capture->height, across, down);
    }
    for (int y = 0; y < capture->height; ++y) {
        for (int x = 0; x < capture->width; ++x) {
            const uint8_t* seen = capture->at(x, y);
            const bool inside =
                x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
            uint8_t expected[3] = {0, 0, 0};
            if (inside && sharp) {
                const uint32_t pixel = scaled[size_t(y - rect.y) * rect.width + (x - rect.x)];
                expected[0] = static_cast<uint8_t>(pixel >> 16);
                expected[1] = static_cast<uint8_t>(pixel >> 8);
                expected[2] = static_cast<uint8_t>(pixel);
            } else if (inside) {
                std::memcpy(expected, picture->at((x - rect.x) / across, (y - rect.y) / down), 3);
            }
            if (std::memcmp(seen, expected, 3) != 0) {
                std::printf("differs at %d,%d (%s): window %d,%d,%d, expected %d,%d,%d\n", x, y,
                            inside ? "picture" : "border", seen[0], seen[1], seen[2], expected[0],
                            expected[1], expected[2]);
                return 1;
            }
        }
    }
    std::printf("every pixel agrees\n");
    return 0;
}
