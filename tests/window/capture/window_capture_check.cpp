// Compares a capture of the window with the picture of the same moment from a headless
// run: the picture must stand where the window's scaling puts it, every source pixel
// a block of identical screen pixels, and everything around it black. Only whole-number
// nearest scaling is exact, so the capture must come from such a window.
//   window_capture_check CAPTURE.png PICTURE.png [--square-pixels]
// Exit code 0 when they agree, 1 with the first difference otherwise, 2 for bad input.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/scaling.h"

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

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: window_capture_check CAPTURE.png PICTURE.png [--square-pixels]\n");
        return 2;
    }
    const bool square = argc > 3 && std::string(argv[3]) == "--square-pixels";
    const std::optional<Image> capture = read_png(argv[1]);
    const std::optional<Image> picture = read_png(argv[2]);
    if (!capture || !picture) return 2;

    using namespace host;
    const Size source{picture->width, picture->height};
    const Rect rect =
        picture_rect(source, {capture->width, capture->height}, PictureShape{square, true});
    if (rect.width % source.width != 0 || rect.height % source.height != 0) {
        std::fprintf(stderr, "the picture's place %dx%d+%d+%d is no whole-number scale of %dx%d\n",
                     rect.width, rect.height, rect.x, rect.y, source.width, source.height);
        return 2;
    }
    const int across = rect.width / source.width, down = rect.height / source.height;
    std::printf("picture %dx%d at %d,%d in %dx%d: each pixel %d x %d\n", rect.width, rect.height,
                rect.x, rect.y, capture->width, capture->height, across, down);
    for (int y = 0; y < capture->height; ++y) {
        for (int x = 0; x < capture->width; ++x) {
            const uint8_t* seen = capture->at(x, y);
            const bool inside =
                x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
            static constexpr uint8_t kBlack[3] = {0, 0, 0};
            const uint8_t* expected =
                inside ? picture->at((x - rect.x) / across, (y - rect.y) / down) : kBlack;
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
