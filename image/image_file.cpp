#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "image/image.h"
#include "model/image_layout.h"
#include "output/output_file.h"

namespace image {
namespace layout = retrace::image;

std::vector<uint8_t> read_image_file(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) throw ImageError(path + ": no such file");
    if (std::filesystem::is_directory(status))
        throw ImageError(path + ": a folder, not an image file");

    std::ifstream file(path, std::ios::binary);
    if (!file) throw ImageError(path + ": cannot be read (" + std::strerror(errno) + ")");
    // One byte more than an image tells a longer file from an exact one without reading it all.
    std::vector<uint8_t> bytes(layout::kSize + 1);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (file.bad()) throw ImageError(path + ": cannot be read");
    const auto count = static_cast<size_t>(file.gcount());
    if (count != layout::kSize) {
        std::string size = std::to_string(count);
        if (count > layout::kSize) {
            const uintmax_t whole = std::filesystem::file_size(path, error);
            size = error ? "more than 108,944" : std::to_string(whole);
        }
        throw ImageError(describe_wrong_size(path, size));
    }
    bytes.resize(layout::kSize);
    return bytes;
}

void write_image_file(const std::string& path, std::span<const uint8_t> image) {
    try {
        output::write_file(path, {reinterpret_cast<const char*>(image.data()), image.size()});
    } catch (const output::OutputError& error) {
        throw ImageError(output::display_name(path) + ": cannot be written (" + error.reason() +
                         ")");
    }
}

}  // namespace image
