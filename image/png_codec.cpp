#include "image/png_codec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "image/indexed_png.h"

namespace retrace::image {

namespace {

constexpr size_t kSignatureSize = 8;

struct ErrorMessage {
    char text[200] = "";
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
    auto* error = static_cast<ErrorMessage*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    int interlace = 0;
};

// The file's bytes as libpng reads them; reading past their end is an error like any other.
struct ByteSource {
    std::string_view bytes;
    size_t at = 0;
};

void read_from_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<ByteSource*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->at < length) png_error(png, "the file ends early");
    std::copy_n(source->bytes.data() + source->at, length, data);
    source->at += length;
}

// libpng allocates what a chunk's length claims before it reads the chunk, up to 2 GiB
// for a file of a few bytes (a length past its limit is only a warning for an ancillary
// chunk). So the chunks are walked first: one that claims more than the file holds is
// damage, told before libpng sees it. Gives that chunk's name and length.
std::optional<std::string> chunk_past_the_end(std::string_view bytes) {
    size_t at = kSignatureSize;
    while (bytes.size() - at >= 8) {
        const auto byte = [&](size_t i) { return uint32_t{static_cast<uint8_t>(bytes[at + i])}; };
        const uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        std::string type(bytes.substr(at + 4, 4));
        const uint64_t whole = uint64_t{length} + 12;  // length, type, data, CRC
        if (whole > bytes.size() - at) {
            const bool named = std::all_of(type.begin(), type.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            });
            return (named ? type : std::string("a")) + " chunk of " + std::to_string(length) +
                   " bytes, more than the file holds";
        }
        if (type == "IEND") break;
        at += whole;
    }
    return std::nullopt;
}

// The libpng calls that may end in on_png_error run in these two functions. Its longjmp
// comes back to their setjmp through libpng's C frames only, and everything they write
// lives outside them, so no destructor is skipped and no local value is lost.
bool read_header(png_structp png, png_infop info, ByteSource& source, Header& header,
                 std::vector<std::array<uint8_t, 3>>& palette) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &source, read_from_bytes);
    png_set_sig_bytes(png, kSignatureSize);
    // A short PLTE is part of the format (missing entries are black), so a pixel index
    // past its end is no error.
    png_set_benign_errors(png, 1);
    // What a compressed text or colour profile chunk unpacks to stays within the file's
    // own bound.
    png_set_chunk_malloc_max(png, kAssetPngFile.bytes);
    png_read_info(png, info);
    png_get_IHDR(png, info, &header.width, &header.height, &header.bit_depth, &header.colour_type,
                 &header.interlace, nullptr, nullptr);
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) & PNG_INFO_PLTE) {
        for (int i = 0; i < count; ++i)
            palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
    }
    return true;
}

bool read_rows(png_structp png, png_infop info, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

void append_to_string(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

struct EncodeJob {
    uint32_t width;
    uint32_t height;
    std::span<const uint8_t> pixels;
    std::span<const png_color> palette;
    std::string* bytes;
};

// Like read_header, the one place that libpng's longjmp may come back to.
bool encode(png_structp png, png_infop info, const EncodeJob& job) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, job.bytes, append_to_string, flush_nothing);
    png_set_IHDR(png, info, job.width, job.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, job.palette.data(), static_cast<int>(job.palette.size()));
    png_write_info(png, info);
    for (uint32_t y = 0; y < job.height; ++y)
        png_write_row(png, job.pixels.data() + size_t{y} * job.width);
    png_write_end(png, nullptr);
    return true;
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

Result<std::string> encode_indexed_png(uint32_t width, uint32_t height,
                                       std::span<const uint8_t> pixels,
                                       std::span<const std::array<uint8_t, 3>> palette) {
    if (pixels.size() != size_t{width} * height || palette.empty() || palette.size() > 256)
        throw std::invalid_argument("encode_indexed_png: pixels or palette of the wrong size");
    std::vector<png_color> entries;
    for (const auto& colour : palette) entries.push_back({colour[0], colour[1], colour[2]});

    ErrorMessage error;
    PngWriter writer;
    writer.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
    if (writer.png) writer.info = png_create_info_struct(writer.png);
    if (!writer.png || !writer.info) return Refusal{"cannot encode a PNG (out of memory)"};
    std::string bytes;
    if (!encode(writer.png, writer.info, {width, height, pixels, entries, &bytes}))
        return Refusal{std::string("cannot encode a PNG (") + error.text + ")"};
    return bytes;
}

Result<IndexedPng> decode_indexed_png(std::string_view bytes, const std::string& name,
                                      uint32_t width, uint32_t height) {
    if (bytes.size() < kSignatureSize ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, kSignatureSize) != 0) {
        return Refusal{name + ": not a PNG file"};
    }
    if (const auto damage = chunk_past_the_end(bytes))
        return Refusal{name + ": damaged PNG (" + *damage + ")"};
    ByteSource source{bytes, kSignatureSize};

    ErrorMessage error;
    PngReader reader;
    reader.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
    if (reader.png) reader.info = png_create_info_struct(reader.png);
    if (!reader.png || !reader.info) return Refusal{name + ": cannot be read (out of memory)"};

    IndexedPng result;
    Header header;
    if (!read_header(reader.png, reader.info, source, header, result.palette)) {
        return Refusal{name + ": damaged PNG (" + error.text + ")"};
    }
    if (auto refusal = check_indexed_png_header(name, header.width, header.height, header.bit_depth,
                                                header.colour_type, width, height))
        return *std::move(refusal);

    // The size is known to be the one asked for, so nothing here depends on the file's word.
    result.pixels.resize(size_t{width} * height);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = result.pixels.data() + size_t{y} * width;
    if (!read_rows(reader.png, reader.info, rows))
        return Refusal{name + ": damaged PNG (" + error.text + ")"};
    return result;
}

Result<std::string> encode_rgb_png(uint32_t width, uint32_t height, std::span<const uint8_t> rgb) {
    if (rgb.size() != size_t{width} * height * 3)
        throw std::invalid_argument("encode_rgb_png: pixels of the wrong size");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    // The first call measures, the second encodes.
    png_alloc_size_t size = 0;
    std::string bytes;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) != 0) {
        bytes.resize(size);
        if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr) ==
            0) {
            bytes.clear();
        }
    }
    if (bytes.empty()) {
        const std::string reason = image.message;
        png_image_free(&image);
        return Refusal{reason};
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace retrace::image
