// retrace_pack DATA_DIR OUT_FILE: packs the assets with no overrides, as the build does
// for the embedded image.
#include <iostream>

#include "image/image.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: retrace_pack DATA_DIR OUT_FILE\n";
        return 2;
    }
    try {
        retrace::image::BuildOptions options;
        options.assets_dir = argv[1];
        retrace::image::write_image_file(argv[2], retrace::image::build_image(options));
    } catch (const retrace::image::ImageError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
