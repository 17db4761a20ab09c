#include "image/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace retrace::image {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// 16384 as "16,384".
std::string grouped_digits(size_t value) {
    std::string digits = std::to_string(value);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string too_large(const std::string& path, const std::string& size, const InputLimit& limit) {
    return path + ": " + size + " bytes; " + std::string(limit.kind) + " is at most " +
           grouped_digits(limit.bytes) + " bytes";
}

}  // namespace

int open_to_read(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fd;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

Result<std::string> read_input_file(const std::string& path, const InputLimit& limit) {
    const Descriptor file(open_to_read(path));
    if (file.get() < 0) {
        if (errno == ENOENT) return Refusal{path + ": no such file"};
        return Refusal{path + ": cannot be read (" + std::strerror(errno) + ")"};
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return Refusal{path + ": cannot be read (" + std::strerror(errno) + ")"};
    if (S_ISDIR(status.st_mode)) return Refusal{path + ": a folder, not a file"};
    if (S_ISREG(status.st_mode) && static_cast<uintmax_t>(status.st_size) > limit.bytes)
        return Refusal{too_large(path, std::to_string(status.st_size), limit)};

    // One byte past the limit tells a file that is too long (or grew since) from one
    // that fits, without reading the rest.
    std::string bytes(limit.bytes + 1, '\0');
    size_t count = 0;
    while (count < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + count, bytes.size() - count);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Refusal{path + ": cannot be read (" + std::strerror(errno) + ")"};
        }
        if (got == 0) break;
        count += static_cast<size_t>(got);
    }
    if (count > limit.bytes)
        return Refusal{too_large(path, "more than " + grouped_digits(limit.bytes), limit)};
    bytes.resize(count);
    return bytes;
}

}  // namespace retrace::image
