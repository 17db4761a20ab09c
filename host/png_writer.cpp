#include "host/png_writer.h"

#include <png.h>

namespace host {
namespace {

bool write_png(const std::string& path, png_image& image, std::span<const uint8_t> pixels,
               size_t bytes_per_pixel, const void* colormap, std::string& error) {
    if (pixels.size() != size_t{image.width} * image.height * bytes_per_pixel) {
        error = path + ": the picture has " + std::to_string(pixels.size()) + " bytes, not " +
                std::to_string(size_t{image.width} * image.height * bytes_per_pixel);
        return false;
    }
    if (png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, colormap) == 0) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

png_image image_of(uint32_t width, uint32_t height, png_uint_32 format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    return image;
}

}  // namespace

bool write_indexed_png(const std::string& path, uint32_t width, uint32_t height,
                       std::span<const uint8_t> pixels, std::span<const uint8_t, 768> palette,
                       std::string& error) {
    // 256 colour-map entries make libpng write bit depth 8 with the entries as PLTE,
    // unchanged: the palette is already 8-bit sRGB.
    png_image image = image_of(width, height, PNG_FORMAT_RGB_COLORMAP);
    image.colormap_entries = 256;
    return write_png(path, image, pixels, 1, palette.data(), error);
}

bool write_rgb_png(const std::string& path, uint32_t width, uint32_t height,
                   std::span<const uint8_t> rgb, std::string& error) {
    png_image image = image_of(width, height, PNG_FORMAT_RGB);
    return write_png(path, image, rgb, 3, nullptr, error);
}

}  // namespace host
