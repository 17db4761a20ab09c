// Extraction: an image's assets written back into a folder, checked by building them
// again before the folder is touched.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "image/asset_writers.h"
#include "image/image.h"
#include "image/image_fields.h"
#include "image/number_text.h"
#include "model/image_layout.h"
#include "output/output_file.h"

namespace retrace::image {

namespace {

namespace fs = std::filesystem;

// Where the assets go: a new folder in an existing one, or an existing folder that is
// empty (or, forced, one that holds other files too).
std::optional<Refusal> check_target(const fs::path& folder, bool force) {
    std::error_code error;
    const auto status = fs::status(folder, error);
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) return Refusal{folder.string() + ": not a folder"};
        if (!force && !fs::is_empty(folder, error)) {
            return Refusal{
                folder.string() +
                ": not empty; extract writes into a new or empty folder (--force replaces the "
                "asset files in it and leaves the rest)"};
        }
        return std::nullopt;
    }
    const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
    if (!fs::is_directory(parent, error))
        return Refusal{folder.string() + ": its parent folder does not exist"};
    return std::nullopt;
}

Refusal cannot_write(const fs::path& path, const std::string& reason) {
    return Refusal{path.string() + ": cannot be written (" + reason + ")"};
}

// The files until they have been checked: a folder inside the target when it exists, so
// that it lies on the target's own file system (a mount point among them), otherwise
// beside it, to become the target whole. Removed with whatever it holds when this goes
// out of scope.
class StagingFolder {
public:
    StagingFolder() = default;
    // Makes the folder, or gives the refusal of the target.
    std::optional<Refusal> make(const fs::path& target, bool inside) {
        std::string pattern = (inside ? target / "extract.partial-XXXXXX"
                                      : fs::path(target.string() + ".partial-XXXXXX"))
                                  .string();
        if (!::mkdtemp(pattern.data())) return cannot_write(target, std::strerror(errno));
        path_ = pattern;
        // mkdtemp makes it 0700; as the new folder it gets what mkdir would give it.
        if (!inside) {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            if (::chmod(path_.c_str(), 0777 & ~mask) != 0)
                return cannot_write(target, std::strerror(errno));
        }
        return std::nullopt;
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

// Forced into a folder that holds files: each asset's place holds a file (through any
// links) or nothing, so that replacing them cannot fail half way for what stands there.
std::optional<Refusal> check_places(const fs::path& folder, const std::vector<AssetFile>& files) {
    for (const AssetFile& file : files) {
        const fs::path place = folder / file.name;
        std::error_code error;
        const auto status = fs::status(place, error);
        if (fs::exists(status) && !fs::is_regular_file(status)) {
            return Refusal{place.string() + ": " +
                           (fs::is_directory(status) ? "a folder" : "not a plain file") +
                           "; extract replaces only files"};
        }
        if (const auto problem = output::check_output(place.string()))
            return cannot_write(place, problem->reason());
    }
    return std::nullopt;
}

std::optional<Refusal> stage(const StagingFolder& staged, const fs::path& folder,
                             const std::vector<AssetFile>& files) {
    for (const AssetFile& file : files) {
        if (const auto error =
                output::write_file((staged.path() / file.name).string(), file.contents))
            return cannot_write(folder / file.name, error->reason());
    }
    return std::nullopt;
}

// The bytes outside the assets and intro.json are the stored state that build_image lays
// out; the first that differs from it is what the files cannot carry.
std::optional<Refusal> check_rebuilds(std::span<const uint8_t> image, const std::string& image_name,
                                      const fs::path& staged) {
    BuildOptions options;
    options.assets_dir = staged.string();
    const Result<std::vector<uint8_t>> rebuilt = build_image(options);
    if (!rebuilt) {
        return Refusal{
            image_name +
            ": its assets, written back, do not build again, a fault of the extractor: " +
            rebuilt.refusal().message};
    }
    for (uint32_t offset = 0; offset < image.size(); ++offset) {
        if (image[offset] != (*rebuilt)[offset]) {
            return Refusal{image_name + ": " + field_at(offset) + " at " + hex(offset, 4) + " is " +
                           hex(image[offset], 2) +
                           "; the asset files cannot carry it: a build from them gives " +
                           hex((*rebuilt)[offset], 2) + ", the stored value"};
        }
    }
    return std::nullopt;
}

// Every file is written out and flushed beside its place before the first is renamed
// into it, so that a full disk or any other failure of a write leaves the folder as it was.
std::optional<Refusal> replace_in_place(const fs::path& folder,
                                        const std::vector<AssetFile>& files) {
    std::vector<output::OutputFile> outputs;
    for (const AssetFile& file : files) {
        const fs::path place = folder / file.name;
        outputs.emplace_back(place.string());
        if (outputs.back().failed()) return cannot_write(place, outputs.back().error()->reason());
        outputs.back().write(file.contents);
        if (!outputs.back().flush_to_disk())
            return cannot_write(place, outputs.back().error()->reason());
    }
    for (output::OutputFile& output : outputs) {
        if (!output.commit()) return cannot_write(output.name(), output.error()->reason());
    }
    return std::nullopt;
}

}  // namespace

std::optional<Refusal> extract_image(std::span<const uint8_t> image, const std::string& image_name,
                                     const std::string& folder, const ExtractOptions& options) {
    if (image.size() != layout::kSize) {
        return Refusal{image_name + ": " + std::to_string(image.size()) +
                       " bytes; an intro image is exactly 108,944 bytes"};
    }
    if (options.charset.size() != 40)
        return Refusal{"the charset has " + std::to_string(options.charset.size()) +
                       " characters; it has one for each of the 40 glyphs"};
    // "out/" names the folder out, as it does to the shell.
    fs::path target = fs::path(folder).lexically_normal();
    if (!target.has_filename() && target.has_parent_path()) target = target.parent_path();
    if (auto refusal = check_target(target, options.force)) return refusal;
    if (const auto problem = check_image(image))
        return Refusal{describe_problem(image_name, *problem)};
    const Result<std::vector<AssetFile>> files =
        write_back_assets(image, options.charset, image_name);
    if (!files) return files.refusal();

    std::vector<output::RunFile> outputs;
    for (const AssetFile& file : *files) outputs.push_back({"", (target / file.name).string()});
    if (const auto clash = output::find_clash(options.inputs, outputs)) return Refusal{*clash};

    std::error_code error;
    const bool existing = fs::exists(target, error);
    if (existing) {
        if (auto refusal = check_places(target, *files)) return refusal;
    }
    StagingFolder staged;
    if (auto refusal = staged.make(target, existing)) return refusal;
    if (auto refusal = stage(staged, target, *files)) return refusal;
    if (auto refusal = check_rebuilds(image, image_name, staged.path())) return refusal;
    if (existing) return replace_in_place(target, *files);
    fs::rename(staged.path(), target, error);
    if (error) return cannot_write(target, error.message());
    staged.release();
    return std::nullopt;
}

}  // namespace retrace::image
