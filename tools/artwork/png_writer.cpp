#include "tools/artwork/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace artwork {

namespace {

png_byte to_png_level(uint8_t level) { return png_byte((level << 2) | (level >> 4)); }

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct PngPicture {
    const png_color* entries;
    int entry_count;
    const uint8_t* pixels;
    int width;
    int height;
};

// libpng leaves through longjmp on an error, so this function holds nothing that needs a
// destructor; it answers false instead.
bool encode(png_structp png, png_infop info, std::FILE* file, const PngPicture& picture) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, picture.entries, picture.entry_count);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.pixels + size_t(y) * size_t(picture.width));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

void write_indexed_png(const std::filesystem::path& path, const IndexedImage& image,
                       const Palette& palette) {
    std::vector<png_color> entries(palette.size());
    for (size_t i = 0; i < palette.size(); ++i)
        entries[i] = {to_png_level(palette[i].r), to_png_level(palette[i].g),
                      to_png_level(palette[i].b)};

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) throw std::runtime_error("cannot write " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written =
        info && encode(png, info, file.get(),
                       {entries.data(), int(entries.size()), image.pixels().data(),
                        image.width(), image.height()});
    png_destroy_write_struct(&png, &info);
    if (!written || std::fflush(file.get()) != 0)
        throw std::runtime_error("cannot write the PNG " + path.string());
}

}  // namespace artwork
