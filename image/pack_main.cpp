// retrace_pack DATA_DIR OUT_FILE: packs the assets with no overrides, as the build does
// for the embedded image.
#include <iostream>
#include <optional>

#include "image/image.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: retrace_pack DATA_DIR OUT_FILE\n";
        return 2;
    }
    retrace::image::BuildOptions options;
    options.assets_dir = argv[1];
    const retrace::Result<std::vector<uint8_t>> image = retrace::image::build_image(options);
    if (!image) {
        std::cerr << image.refusal().message << "\n";
        return 1;
    }
    if (const std::optional<retrace::Refusal> unwritten =
            retrace::image::write_image_file(argv[2], *image)) {
        std::cerr << unwritten->message << "\n";
        return 1;
    }
    return 0;
}
