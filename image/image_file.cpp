#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "image/image.h"
#include "image/input_file.h"
#include "model/image_layout.h"
#include "output/output_file.h"

namespace retrace::image {

Result<std::vector<uint8_t>> read_image_file(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A loop of links, a folder that cannot be searched: the system's own words.
    if (error && error != std::errc::no_such_file_or_directory &&
        error != std::errc::not_a_directory)
        return Refusal{path + ": cannot be read (" + error.message() + ")"};
    if (!std::filesystem::exists(status)) return Refusal{path + ": no such file"};
    if (std::filesystem::is_directory(status))
        return Refusal{path + ": a folder, not an image file"};

    // A pipe is read as it is written; one that nobody writes reads as empty at once.
    const int fd = open_to_read(path);
    if (fd < 0) return Refusal{path + ": cannot be read (" + std::strerror(errno) + ")"};
    // One byte more than an image tells a longer file from an exact one without reading it all.
    std::vector<uint8_t> bytes(layout::kSize + 1);
    size_t count = 0;
    while (count < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + count, bytes.size() - count);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int reason = errno;
            ::close(fd);
            return Refusal{path + ": cannot be read (" + std::strerror(reason) + ")"};
        }
        if (got == 0) break;
        count += static_cast<size_t>(got);
    }
    ::close(fd);
    if (count != layout::kSize) {
        std::string size = std::to_string(count);
        if (count > layout::kSize) {
            const uintmax_t whole = std::filesystem::file_size(path, error);
            size = error ? "more than 108,944" : std::to_string(whole);
        }
        return Refusal{describe_wrong_size(path, size)};
    }
    bytes.resize(layout::kSize);
    return bytes;
}

std::optional<Refusal> write_image_file(const std::string& path, std::span<const uint8_t> image) {
    if (const auto error =
            output::write_file(path, {reinterpret_cast<const char*>(image.data()), image.size()})) {
        return Refusal{output::display_name(path) + ": cannot be written (" + error->reason() +
                       ")"};
    }
    return std::nullopt;
}

}  // namespace retrace::image
