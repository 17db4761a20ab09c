#include "host/display/png_writer.h"

#include <array>

#include "image/image.h"
#include "image/png_codec.h"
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

// The picture as `encode` makes it, written; an encoder's failure is said as the file's.
template <typename Encode>
bool write_encoded(const std::string& path, Encode encode, std::string& error) {
    std::string bytes;
    try {
        bytes = encode();
    } catch (const image::ImageError& failure) {
        error = "cannot write " + path + ": " + failure.what();
        return false;
    }
    return write_file(path, bytes, error);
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
    return write_encoded(
        path, [&] { return image::encode_indexed_png(width, height, pixels, entries); }, error);
}

bool write_rgb_png(const std::string& path, uint32_t width, uint32_t height,
                   std::span<const uint8_t> rgb, std::string& error) {
    if (!has_size(path, rgb, size_t{width} * height * 3, error)) return false;
    return write_encoded(
        path, [&] { return image::encode_rgb_png(width, height, rgb); }, error);
}

}  // namespace retrace::host
