#include "image/embedded_image.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "image/image.h"

extern "C" const uint8_t retrace_embedded_image_bytes[];
extern "C" const uint8_t retrace_embedded_image_end[];
extern "C" const char retrace_embedded_charset_bytes[];
extern "C" const char retrace_embedded_charset_end[];

namespace image {

std::span<const uint8_t> embedded_image() {
    return {retrace_embedded_image_bytes,
            static_cast<size_t>(retrace_embedded_image_end - retrace_embedded_image_bytes)};
}

std::u32string embedded_font_charset() {
    // The packer has read the same file by the same rules, so this cannot fail.
    const std::string_view text(
        retrace_embedded_charset_bytes,
        static_cast<size_t>(retrace_embedded_charset_end - retrace_embedded_charset_bytes));
    return parse_font_charset(text, "the embedded font-charset.txt");
}

std::vector<uint8_t> build_from_embedded_assets(BuildOptions options) {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) throw ImageError("no folder for temporary files: " + error.message());
    std::string pattern = (temporary / "retrace-assets-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw ImageError(temporary.string() + ": cannot be written (" + std::strerror(errno) + ")");
    // Removed with what it holds however the build ends.
    struct Removed {
        std::filesystem::path folder;
        ~Removed() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } const staged{pattern};

    ExtractOptions extract;
    extract.charset = embedded_font_charset();
    extract_image(embedded_image(), "the built-in image", staged.folder.string(), extract);
    options.assets_dir = staged.folder.string();
    return build_image(options);
}

}  // namespace image
