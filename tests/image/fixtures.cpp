#include "tests/image/fixtures.h"

#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace retrace::image::testing {

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "retrace-image-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::names() const { return names_in(path_); }

std::vector<std::string> TempFolder::names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

AssetFolder::AssetFolder() {
    for (const auto& entry : std::filesystem::directory_iterator(RETRACE_DATA_DIR)) {
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), path() / entry.path().filename());
    }
}

std::string AssetFolder::read_text(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void AssetFolder::write_text(std::string_view name, std::string_view text) const {
    std::ofstream(file(name), std::ios::binary) << text;
}

void AssetFolder::write_bytes(std::string_view name, const std::vector<uint8_t>& bytes) const {
    testing::write_bytes(file(name), bytes);
}

namespace {

[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool write_rows(png_structp png, png_infop info, FILE* file, uint32_t width, uint32_t height,
                PngFormat format, const std::vector<png_color>& palette,
                std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    // A fixture may use indices past a short PLTE, as the picture format allows.
    png_set_benign_errors(png, 1);
    png_set_IHDR(png, info, width, height, format.bit_depth, format.colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (format.colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    png_write_info(png, info);
    if (format.bit_depth < 8) png_set_packing(png);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

void write_png(const std::string& path, uint32_t width, uint32_t height,
               const std::vector<uint8_t>& pixels,
               const std::vector<std::array<uint8_t, 3>>& palette, PngFormat format) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, nullptr);
    png_infop info = png_create_info_struct(png);

    std::vector<png_color> entries;
    for (const auto& c : palette) entries.push_back({c[0], c[1], c[2]});
    const size_t samples = format.colour_type == PNG_COLOR_TYPE_RGB ? 3 : 1;
    std::vector<uint8_t> copy = pixels;
    copy.resize(size_t{width} * height * samples);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = copy.data() + size_t{y} * width * samples;

    const bool written = write_rows(png, info, file.get(), width, height, format, entries, rows);
    png_destroy_write_struct(&png, &info);
    if (!written) throw std::runtime_error("cannot write " + path);
}

void write_indexed_png(const std::string& path, uint32_t width, uint32_t height,
                       const IndexedPng& png) {
    write_png(path, width, height, png.pixels, png.palette);
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

::testing::AssertionResult contains(std::string_view text, std::string_view part) {
    if (text.find(part) != std::string_view::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << part << "\" is not in\n\"" << text << "\"";
}

::testing::AssertionResult starts_with(std::string_view text, std::string_view start) {
    if (text.substr(0, start.size()) == start) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << text << "\"\ndoes not start with\n\"" << start << "\"";
}

::testing::AssertionResult ends_with(std::string_view text, std::string_view end) {
    if (text.size() >= end.size() && text.substr(text.size() - end.size()) == end) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "\"" << text << "\"\ndoes not end with\n\"" << end << "\"";
}

}  // namespace retrace::image::testing
