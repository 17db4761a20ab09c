// A file system of a test's own: a tmpfs of a given size mounted on a fresh folder, to
// fill up or to stand for another disk. Mounting needs root and a system that lets it;
// where it cannot be mounted, reason() says why, for the test to skip with it.
#pragma once

#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace retrace::testing_support {

class SmallFileSystem {
public:
    explicit SmallFileSystem(size_t bytes) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "retrace-small-fs-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            reason_ = std::string("cannot make a folder to mount on: ") + std::strerror(errno);
            return;
        }
        path_ = pattern;
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            reason_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + ")";
            return;
        }
        mounted_ = true;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace retrace::testing_support
