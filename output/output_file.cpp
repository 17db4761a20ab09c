#include "output/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

namespace retrace::output {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBufferBytes = 1 << 20;

std::atomic<bool (*)()> stopping_check{nullptr};
// When the waits for slow readers end, once the program is stopping; 0 before.
std::atomic<int64_t> stop_deadline_ns{0};

bool stopping() {
    bool (*check)() = stopping_check.load();
    return check != nullptr && check();
}

// Milliseconds left to wait for a reader now that the program is stopping.
int grace_left_ms() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    int64_t deadline = stop_deadline_ns.load();
    if (deadline == 0) {
        const auto grace = std::chrono::duration<double>(kStoppingGraceSeconds);
        const int64_t candidate =
            now_ns + std::chrono::duration_cast<std::chrono::nanoseconds>(grace).count();
        deadline =
            stop_deadline_ns.compare_exchange_strong(deadline, candidate) ? candidate : deadline;
    }
    return static_cast<int>(std::max<int64_t>(0, (deadline - now_ns) / 1'000'000));
}
// As many links as the kernel follows before it gives up (ELOOP).
constexpr int kMostLinks = 40;

// Where an output goes, found before anything is written.
struct Target {
    enum class Kind { new_file, regular_file, direct, standard_output };
    Kind kind = Kind::new_file;
    std::string path;            // the file the name leads to, links followed
    mode_t mode = 0;             // a regular file's permissions, kept by its replacement
    int stream = STDOUT_FILENO;  // standard_output: which of the process's own streams
    int error = 0;               // the errno that kept it from being found; then nothing else
};

// A path, or the errno that kept it from being found.
struct FoundPath {
    std::string path;
    int error = 0;
};

// The process's standard output or error when `status` is the file it writes to
// (/dev/stdout, /proc/self/fd/2, or the file the shell redirected it into, by any name).
std::optional<int> own_stream(const struct stat& status) {
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open_status;
        if (::fstat(stream, &open_status) == 0 && open_status.st_dev == status.st_dev &&
            open_status.st_ino == status.st_ino && !S_ISCHR(status.st_mode)) {
            return stream;
        }
    }
    return std::nullopt;
}

// The path a name that leads to nothing yet would be created at: its folder's links
// resolved, and a dangling link at its end followed to what it names.
FoundPath creation_path(const std::string& name) {
    std::error_code error;
    fs::path path = fs::absolute(name, error);
    if (error) return {{}, error.value()};
    for (int links = 0; links < kMostLinks; ++links) {
        const fs::path folder = fs::weakly_canonical(path.parent_path(), error);
        if (error) return {{}, error.value()};
        path = folder / path.filename();
        struct stat link;
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return {path.string()};
        const fs::path points_to = fs::read_symlink(path, error);
        if (error) return {{}, error.value()};
        path = points_to.is_absolute() ? points_to : folder / points_to;
    }
    return {{}, ELOOP};
}

Target not_found(int error_number) {
    Target target;
    target.error = error_number;
    return target;
}

Target find_target(const std::string& name) {
    Target target;
    if (name == kStandardOutput) {
        target.kind = Target::Kind::standard_output;
        return target;
    }
    if (name.empty()) return not_found(ENOENT);
    if (name.back() == '/') return not_found(EISDIR);
    struct stat status;
    if (::stat(name.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return not_found(EISDIR);
        // Written where the stream stands, never replaced under it.
        if (const std::optional<int> stream = own_stream(status)) {
            target.kind = Target::Kind::standard_output;
            target.stream = *stream;
            return target;
        }
        if (!S_ISREG(status.st_mode)) {
            target.kind = Target::Kind::direct;
            target.path = name;
            return target;
        }
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(name.c_str(), nullptr),
                                                         &std::free);
        if (!real) return not_found(errno);
        target.kind = Target::Kind::regular_file;
        target.path = real.get();
        target.mode = status.st_mode & 0777;
        return target;
    }
    if (errno != ENOENT) return not_found(errno);
    const FoundPath created = creation_path(name);
    if (created.error != 0) return not_found(created.error);
    target.path = created.path;
    const std::string folder = fs::path(target.path).parent_path().string();
    struct stat folder_status;
    if (::stat(folder.c_str(), &folder_status) != 0) return not_found(errno);
    if (!S_ISDIR(folder_status.st_mode)) return not_found(ENOTDIR);
    return target;
}

bool is_null_device(const struct stat& status) {
    return S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 3);
}

FileIdentity identity_of(const struct stat& status) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.discards = is_null_device(status);
    return identity;
}

std::string described(const RunFile& file) {
    const std::string name = display_name(file.name);
    return file.role.empty() ? name : file.role + " " + name;
}

// Temporaries of one process get names of their own: its id and a count.
std::string temporary_name(const std::string& final_path) {
    static std::atomic<unsigned> count{0};
    return final_path + ".partial-" + std::to_string(::getpid()) + "-" +
           std::to_string(count.fetch_add(1));
}

}  // namespace

std::string display_name(const std::string& name) {
    return name == kStandardOutput ? "standard output" : name;
}

OutputError::OutputError(const std::string& name, const std::string& reason, std::string_view verb)
    : name_(name), reason_(reason),
      message_("cannot " + std::string(verb) + " " + display_name(name) + ": " + reason) {}

bool FileIdentity::same_file(const FileIdentity& other) const {
    if (exists != other.exists) return false;
    return exists ? device == other.device && inode == other.inode : path == other.path;
}

FileIdentity identify(const std::string& name) {
    struct stat status;
    if (name == kStandardOutput) {
        if (::fstat(STDOUT_FILENO, &status) == 0) return identity_of(status);
        return {};
    }
    if (::stat(name.c_str(), &status) == 0) return identity_of(status);
    FileIdentity identity;
    const FoundPath created = creation_path(name);
    identity.path = created.error == 0 ? created.path : name;
    return identity;
}

std::optional<std::string> find_clash(const std::vector<RunFile>& inputs,
                                      const std::vector<RunFile>& outputs) {
    std::vector<FileIdentity> input_identities;
    for (const RunFile& input : inputs) input_identities.push_back(identify(input.name));
    std::vector<FileIdentity> output_identities;
    for (const RunFile& output : outputs) {
        const FileIdentity identity = identify(output.name);
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (identity.same_file(input_identities[i]) && !identity.discards) {
                return described(output) + " is also " + described(inputs[i]) +
                       ": a run never writes over a file it reads";
            }
        }
        for (size_t i = 0; i < output_identities.size(); ++i) {
            if (identity.same_file(output_identities[i]) && !identity.discards) {
                return described(outputs[i]) + " and " + described(output) +
                       " are one file: each output needs a file of its own";
            }
        }
        output_identities.push_back(identity);
    }
    return std::nullopt;
}

std::optional<OutputError> check_output(const std::string& name) {
    const Target target = find_target(name);
    int error_number = target.error;
    if (error_number == 0) {
        switch (target.kind) {
            case Target::Kind::standard_output:
                if (::fcntl(target.stream, F_GETFL) < 0) error_number = errno;
                break;
            case Target::Kind::direct:
                if (::access(target.path.c_str(), W_OK) != 0) error_number = errno;
                break;
            case Target::Kind::new_file:
            case Target::Kind::regular_file: {
                const std::string folder = fs::path(target.path).parent_path().string();
                if (::access(folder.c_str(), W_OK | X_OK) != 0) error_number = errno;
                break;
            }
        }
    }
    if (error_number == 0) return std::nullopt;
    return OutputError(name, std::strerror(error_number), "write");
}

OutputFile::OutputFile(const std::string& name) : name_(name) {
    const Target target = find_target(name);
    if (target.error != 0) {
        done_ = true;
        error_.emplace(name, std::strerror(target.error), "create");
        return;
    }
    switch (target.kind) {
        case Target::Kind::standard_output: fd_ = ::fcntl(target.stream, F_DUPFD_CLOEXEC, 3); break;
        case Target::Kind::direct:
            // A pipe's open waits for its reader, until a signal stops the program.
            do {
                fd_ = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            } while (fd_ < 0 && errno == EINTR && !stopping());
            break;
        case Target::Kind::new_file:
        case Target::Kind::regular_file:
            regular_ = true;
            final_path_ = target.path;
            do {
                temporary_ = temporary_name(final_path_);
                fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            } while (fd_ < 0 && errno == EEXIST);
            if (fd_ >= 0 && target.kind == Target::Kind::regular_file) ::fchmod(fd_, target.mode);
            break;
    }
    if (fd_ < 0) {
        const int error_number = errno;
        temporary_.clear();
        done_ = true;
        error_.emplace(name, std::strerror(error_number), "create");
        return;
    }
    // A device or standard output may be written from where it stands, but not again
    // where a write always goes to the end.
    if (direct()) {
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        const int flags = ::fcntl(fd_, F_GETFL);
        can_rewrite_ = at >= 0 && flags >= 0 && (flags & O_APPEND) == 0;
        start_ = can_rewrite_ ? static_cast<uint64_t>(at) : 0;
    } else {
        can_rewrite_ = true;
    }
}

OutputFile::~OutputFile() {
    if (!done_) abandon();
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : name_(std::move(other.name_)), final_path_(std::move(other.final_path_)),
      temporary_(std::move(other.temporary_)), fd_(other.fd_), regular_(other.regular_),
      can_rewrite_(other.can_rewrite_), start_(other.start_), done_(other.done_),
      buffer_(std::move(other.buffer_)), error_(std::move(other.error_)) {
    other.fd_ = -1;
    other.temporary_.clear();
    other.done_ = true;
}

void OutputFile::write(std::string_view bytes) {
    if (failed() || done_) return;
    if (buffer_.size() + bytes.size() > kBufferBytes) {
        write_out(buffer_.data(), buffer_.size());
        buffer_.clear();
        if (bytes.size() >= kBufferBytes) {
            write_out(bytes.data(), bytes.size());
            return;
        }
    }
    buffer_.append(bytes);
}

void OutputFile::rewrite(uint64_t offset, std::string_view bytes) {
    if (failed() || done_) return;
    if (!can_rewrite_) {
        fail(ESPIPE);
        return;
    }
    write_out(buffer_.data(), buffer_.size());
    buffer_.clear();
    size_t done = 0;
    while (!failed() && done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(start_ + offset + done));
        if (n < 0) {
            if (errno != EINTR) fail(errno);
            continue;
        }
        done += static_cast<size_t>(n);
    }
}

// Every byte or the error: a pipe takes what it has room for, a signal may cut a write
// short, and a descriptor someone made non-blocking is waited on. Once the program is
// stopping, a pipe or device is given what it takes within the grace, a pipe's worth at
// a time so that no write blocks.
bool OutputFile::write_out(const char* data, size_t size) {
    size_t done = 0;
    while (!failed() && done < size) {
        size_t most = size - done;
        if (direct() && stopping()) {
            pollfd ready{fd_, POLLOUT, 0};
            if (::poll(&ready, 1, grace_left_ms()) <= 0) {
                fail(EINTR);
                break;
            }
            most = std::min<size_t>(most, PIPE_BUF);
        }
        const ssize_t n = ::write(fd_, data + done, most);
        if (n >= 0) {
            done += static_cast<size_t>(n);
        } else if (errno == EAGAIN) {
            pollfd ready{fd_, POLLOUT, 0};
            ::poll(&ready, 1, stopping() ? grace_left_ms() : -1);
        } else if (errno != EINTR) {
            fail(errno);
        }
    }
    return !failed();
}

void OutputFile::fail(int error_number) {
    if (!error_) error_.emplace(name_, std::strerror(error_number), "write");
    buffer_.clear();
    buffer_.shrink_to_fit();
    // What cannot be finished goes at once, so that its room is free for the others.
    if (!direct()) {
        close_file();
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void OutputFile::close_file() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string OutputFile::path_for_writer() const {
    return direct() ? "/dev/fd/" + std::to_string(fd_) : temporary_;
}

bool OutputFile::flush_to_disk() {
    if (failed() || done_) return !failed();
    write_out(buffer_.data(), buffer_.size());
    buffer_.clear();
    if (!failed() && !direct() && ::fsync(fd_) != 0) fail(errno);
    return !failed();
}

bool OutputFile::commit() {
    if (done_) return !failed();
    if (flush_to_disk()) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            fail(errno);
        } else if (!direct() && std::rename(temporary_.c_str(), final_path_.c_str()) != 0) {
            fail(errno);
        }
    }
    close_file();
    done_ = true;
    return !failed();
}

void OutputFile::abandon() {
    if (done_) return;
    close_file();
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    done_ = true;
}

std::optional<OutputError> write_file(const std::string& name, std::string_view bytes) {
    OutputFile file(name);
    file.write(bytes);
    if (!file.commit()) return file.error();
    return std::nullopt;
}

void set_stopping_check(bool (*check)()) {
    stopping_check.store(check);
    stop_deadline_ns.store(0);
}

}  // namespace retrace::output
