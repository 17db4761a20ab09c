#include "image/indexed_png.h"

namespace retrace::image {

Result<IndexedPng> read_indexed_png(const std::string& path, uint32_t width, uint32_t height) {
    const Result<std::string> bytes = read_input_file(path, kAssetPngFile);
    if (!bytes) return bytes.refusal();
    return decode_indexed_png(*bytes, path, width, height);
}

}  // namespace retrace::image
