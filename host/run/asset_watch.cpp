#include "host/run/asset_watch.h"

#include <sys/stat.h>

#include <filesystem>

#include "image/image.h"

namespace retrace::host {

AssetWatch::AssetWatch(std::string folder) : folder_(std::move(folder)) {
    taken_ = look();
    seen_ = taken_;
}

std::vector<AssetWatch::Stamp> AssetWatch::look() const {
    std::vector<Stamp> stamps;
    for (std::string_view name : image::kAssetFiles) {
        const std::string path = (std::filesystem::path(folder_) / name).string();
        struct stat status {};
        Stamp stamp;
        if (::stat(path.c_str(), &status) == 0) {
            stamp.present = true;
            stamp.size = static_cast<uint64_t>(status.st_size);
            stamp.inode = static_cast<uint64_t>(status.st_ino);
            stamp.changed_ns =
                int64_t{status.st_ctim.tv_sec} * 1'000'000'000 + status.st_ctim.tv_nsec;
            stamp.modified_ns =
                int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
        }
        stamps.push_back(stamp);
    }
    return stamps;
}

bool AssetWatch::changed(Clock::time_point now) {
    if (now - last_look_ < kLookInterval) return false;
    last_look_ = now;
    std::vector<Stamp> stamps = look();
    if (stamps != seen_) {
        seen_ = std::move(stamps);
        seen_since_ = now;
        return false;
    }
    if (seen_ == taken_ || now - seen_since_ < kSettleTime) return false;
    taken_ = seen_;
    return true;
}

}  // namespace retrace::host
