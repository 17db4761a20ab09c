#include "host/display/png_writer.h"

#include <png.h>

#include <array>

#include "image/image.h"
#include "image/indexed_png.h"
#include "output/output_file.h"

namespace retrace::host {
namespace {

bool has_size(const std::string& path, std::span<const uint8_t> pixels, size_t expected,
              std::string& error) {
    if (pixels.size() == expected) return true;
    error = "cannot write " + path + ": the picture has " + std::to_string(pixels.size()) +
            " bytes, not " + std::to_string(expected);
    return false;
}

bool write_file(const std::string& path, const std::string& bytes, std::string& error) {
    try {
        output::write_file(path, bytes);
    } catch (const output::OutputError& failure) {
        error = failure.what();
        return false;
    }
    return true;
}

}  // namespace

// Through the image packer's encoder, so that every indexed PNG the project writes is
// made one way.
bool write_indexed_png(const std::string& path, uint32_t width, uint32_t height,
                       std::span<const uint8_t> pixels, std::span<const uint8_t, 768> palette,
                       std::string& error) {
    if (!has_size(path, pixels, size_t{width} * height, error)) return false;
    std::array<std::array<uint8_t, 3>, 256> entries{};
    for (size_t entry = 0; entry < entries.size(); ++entry) {
        entries[entry] = {palette[entry * 3], palette[entry * 3 + 1], palette[entry * 3 + 2]};
    }
    std::string bytes;
    try {
        bytes = image::encode_indexed_png(width, height, pixels, entries);
    } catch (const image::ImageError& failure) {
        error = "cannot write " + path + ": " + failure.what();
        return false;
    }
    return write_file(path, bytes, error);
}

bool write_rgb_png(const std::string& path, uint32_t width, uint32_t height,
                   std::span<const uint8_t> rgb, std::string& error) {
    if (!has_size(path, rgb, size_t{width} * height * 3, error)) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    // Encoded in memory first (the first call measures), then written as every output is.
    png_alloc_size_t size = 0;
    std::string bytes;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) != 0) {
        bytes.resize(size);
        if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr) ==
            0) {
            bytes.clear();
        }
    }
    if (bytes.empty()) {
        error = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    bytes.resize(size);
    return write_file(path, bytes, error);
}

}  // namespace retrace::host
