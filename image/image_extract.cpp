// Extraction: an image's assets written back into a folder, checked by building them
// again before the folder is touched.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "image/asset_writers.h"
#include "image/image.h"
#include "image/image_fields.h"
#include "image/number_text.h"
#include "model/image_layout.h"

namespace image {

namespace {

namespace fs = std::filesystem;

// Where the assets go: a new folder in an existing one, or an existing folder that is
// empty (or, forced, one that holds other files too).
void check_target(const fs::path& folder, bool force) {
    std::error_code error;
    const auto status = fs::status(folder, error);
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) throw ImageError(folder.string() + ": not a folder");
        if (!force && !fs::is_empty(folder, error)) {
            throw ImageError(
                folder.string() +
                ": not empty; extract writes into a new or empty folder (--force replaces the "
                "asset files in it and leaves the rest)");
        }
        return;
    }
    const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
    if (!fs::is_directory(parent, error))
        throw ImageError(folder.string() + ": its parent folder does not exist");
}

// A folder beside the target, for the files until they have been checked; it is removed
// with whatever it holds when this goes out of scope.
class StagingFolder {
public:
    explicit StagingFolder(const fs::path& target) {
        std::string pattern = target.string() + ".partial-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw ImageError(target.string() + ": cannot be written (" + std::strerror(errno) +
                             ")");
        path_ = pattern;
    }
    ~StagingFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const fs::path& path() const { return path_; }
    // The folder now belongs to whoever it was renamed to.
    void release() { path_.clear(); }

private:
    fs::path path_;
};

void write_file(const fs::path& path, const std::string& contents, const fs::path& target) {
    std::ofstream file(path, std::ios::binary);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    file.close();
    if (!file)
        throw ImageError(target.string() + ": cannot be written (" + std::strerror(errno) + ")");
}

// The bytes outside the assets and intro.json are the stored state that build_image lays
// out; the first that differs from it is what the files cannot carry.
void check_rebuilds(std::span<const uint8_t> image, const std::string& image_name,
                    const fs::path& staged) {
    BuildOptions options;
    options.assets_dir = staged.string();
    std::vector<uint8_t> rebuilt;
    try {
        rebuilt = build_image(options);
    } catch (const ImageError& error) {
        throw ImageError(
            image_name +
            ": its assets, written back, do not build again, a fault of the extractor: " +
            error.what());
    }
    for (uint32_t offset = 0; offset < image.size(); ++offset) {
        if (image[offset] != rebuilt[offset]) {
            throw ImageError(image_name + ": " + field_at(offset) + " at " + hex(offset, 4) +
                             " is " + hex(image[offset], 2) +
                             "; the asset files cannot carry it: a build from them gives " +
                             hex(rebuilt[offset], 2) + ", the stored value");
        }
    }
}

void move_into_place(StagingFolder& staged, const fs::path& folder,
                     const std::vector<AssetFile>& files) {
    std::error_code error;
    if (!fs::exists(folder, error)) {
        fs::rename(staged.path(), folder, error);
        if (error)
            throw ImageError(folder.string() + ": cannot be written (" + error.message() + ")");
        staged.release();
        return;
    }
    for (const AssetFile& file : files) {
        fs::rename(staged.path() / file.name, folder / file.name, error);
        if (error)
            throw ImageError((folder / file.name).string() + ": cannot be written (" +
                             error.message() + ")");
    }
}

}  // namespace

void extract_image(std::span<const uint8_t> image, const std::string& image_name,
                   const std::string& folder, const ExtractOptions& options) {
    if (image.size() != retrace::image::kSize) {
        throw ImageError(image_name + ": " + std::to_string(image.size()) +
                         " bytes; an intro image is exactly 108,944 bytes");
    }
    if (options.charset.size() != 40)
        throw ImageError("the charset has " + std::to_string(options.charset.size()) +
                         " characters; it has one for each of the 40 glyphs");
    // "out/" names the folder out, as it does to the shell.
    fs::path target = fs::path(folder).lexically_normal();
    if (!target.has_filename() && target.has_parent_path()) target = target.parent_path();
    check_target(target, options.force);
    if (const auto problem = check_image(image))
        throw ImageError(describe_problem(image_name, *problem));
    const std::vector<AssetFile> files = write_back_assets(image, options.charset, image_name);

    StagingFolder staged(target);
    for (const AssetFile& file : files)
        write_file(staged.path() / file.name, file.contents, target);
    check_rebuilds(image, image_name, staged.path());
    move_into_place(staged, target, files);
}

}  // namespace image
