#include "host/png_writer.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "image/image.h"
#include "image/indexed_png.h"

namespace host {
namespace {

bool has_size(const std::string& path, std::span<const uint8_t> pixels, size_t expected,
              std::string& error) {
    if (pixels.size() == expected) return true;
    error = path + ": the picture has " + std::to_string(pixels.size()) + " bytes, not " +
            std::to_string(expected);
    return false;
}

bool write_file(const std::string& path, const std::string& bytes, std::string& error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fclose(file.release()) != 0) {
        error = path + ": " + std::strerror(errno);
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
        error = path + ": " + failure.what();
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
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace host
