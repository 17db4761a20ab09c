#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "image/image.h"
#include "model/image_layout.h"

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
        throw ImageError(path + ": " + size + " bytes; an intro image is exactly 108,944 bytes");
    }
    bytes.resize(layout::kSize);
    return bytes;
}

void write_image_file(const std::string& path, std::span<const uint8_t> image) {
    const std::string temporary = path + ".partial-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw ImageError(path + ": cannot be written (" + std::strerror(errno) + ")");

    size_t written = 0;
    int failure = 0;
    while (written < image.size()) {
        const ssize_t n = ::write(fd, image.data() + written, image.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        throw ImageError(path + ": cannot be written (" + std::strerror(failure) + ")");
    }
}

}  // namespace image
