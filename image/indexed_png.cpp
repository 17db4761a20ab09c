#include "image/indexed_png.h"

namespace retrace::image {

IndexedPng read_indexed_png(const std::string& path, uint32_t width, uint32_t height) {
    return decode_indexed_png(read_input_file(path, kAssetPngFile), path, width, height);
}

}  // namespace retrace::image
