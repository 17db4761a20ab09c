#include "host/display/png_writer.h"

#include <array>

#include "image/png_codec.h"
#include "output/output_file.h"

namespace retrace::host {
namespace {

std::optional<Refusal> has_size(const std::string& path, std::span<const uint8_t> pixels,
                                size_t expected) {
    if (pixels.size() == expected) return std::nullopt;
    return Refusal{"cannot write " + path + ": the picture has " + std::to_string(pixels.size()) +
                   " bytes, not " + std::to_string(expected)};
}

// The encoded picture written; the encoder's refusal is said as the file's.
std::optional<Refusal> write_encoded(const std::string& path, const Result<std::string>& bytes) {
    if (!bytes) return Refusal{"cannot write " + path + ": " + bytes.refusal().message};
    if (const auto failure = output::write_file(path, *bytes)) return Refusal{failure->message()};
    return std::nullopt;
}

}  // namespace

// Through the image packer's encoder, so that every indexed PNG the project writes is
// made one way.
std::optional<Refusal> write_indexed_png(const std::string& path, uint32_t width, uint32_t height,
                                         std::span<const uint8_t> pixels,
                                         std::span<const uint8_t, 768> palette) {
    if (auto refusal = has_size(path, pixels, size_t{width} * height)) return refusal;
    std::array<std::array<uint8_t, 3>, 256> entries{};
    for (size_t entry = 0; entry < entries.size(); ++entry) {
        entries[entry] = {palette[entry * 3], palette[entry * 3 + 1], palette[entry * 3 + 2]};
    }
    return write_encoded(path, image::encode_indexed_png(width, height, pixels, entries));
}

std::optional<Refusal> write_rgb_png(const std::string& path, uint32_t width, uint32_t height,
                                     std::span<const uint8_t> rgb) {
    if (auto refusal = has_size(path, rgb, size_t{width} * height * 3)) return refusal;
    return write_encoded(path, image::encode_rgb_png(width, height, rgb));
}

}  // namespace retrace::host
