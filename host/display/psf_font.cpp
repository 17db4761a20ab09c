// PSF version 1: magic 36h 04h, mode byte (bit 0: 512 glyphs instead of 256; bit 1
// or 2: a Unicode table follows), glyph height in bytes; glyphs are 8 pixels wide.
// The table holds, per glyph, 16-bit little-endian code points ending in FFFFh;
// FFFEh begins the glyph's multi-character sequences.
//
// PSF version 2: magic 72h B5h 4Ah 86h, then 32-bit little-endian version, header
// size, flags (bit 0: Unicode table), glyph count, bytes per glyph, height, width.
// Glyphs start at the header size; the table holds UTF-8 per glyph, ending in FFh,
// with FEh beginning the sequences.
//
// Only single characters name a glyph's shape; sequences (a letter with a combining
// accent) are skipped.
#include "host/display/psf_font.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "charset/cp437.h"

namespace retrace::host {
namespace {

using pc::kGlyphHeight;
using pc::TextFont;

constexpr uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeTable = 0x02;
constexpr uint8_t kPsf1ModeSequences = 0x04;
constexpr uint16_t kPsf1EndOfGlyph = 0xFFFF;
constexpr uint16_t kPsf1Sequence = 0xFFFE;

constexpr uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr size_t kPsf2HeaderBytes = 32;
constexpr uint32_t kPsf2FlagTable = 0x01;
constexpr uint8_t kPsf2EndOfGlyph = 0xFF;
constexpr uint8_t kPsf2Sequence = 0xFE;

constexpr uint32_t kGlyphWidth = 8;
constexpr uint32_t kGlyphBytes = kGlyphHeight;  // one byte per 8-pixel scan line

// Console fonts are a few kilobytes; a bound keeps a compressed bomb from filling memory.
constexpr size_t kMaxFileBytes = size_t{4} << 20;

std::string hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", value & 0xFF);
    return text;
}

std::string unicode_name(char32_t character) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
    return text;
}

bool starts_with(std::span<const uint8_t> bytes, std::span<const uint8_t> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

struct FileClose {
    void operator()(const int* fd) const { ::close(*fd); }
};

// The file's bytes as they are, at most kMaxFileBytes of them.
Result<std::vector<uint8_t>> read_raw(const std::string& path) {
    // A file past the limit is refused before it is read, compressed or not: a console
    // font is far smaller either way.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<uintmax_t>(status.st_size) > kMaxFileBytes) {
        return Refusal{path + ": not a console font: " + std::to_string(status.st_size) +
                       " bytes, more than " + std::to_string(kMaxFileBytes)};
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Refusal{path + ": cannot open: " + std::strerror(errno)};
    const std::unique_ptr<const int, FileClose> closing(&fd);
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return Refusal{path + ": cannot read: " + std::strerror(errno)};
        if (count == 0) return bytes;
        bytes.insert(bytes.end(), chunk, chunk + count);
        if (bytes.size() > kMaxFileBytes) {
            return Refusal{path + ": not a console font: more than " +
                           std::to_string(kMaxFileBytes) + " bytes"};
        }
    }
}

constexpr uint8_t kGzipMagic[] = {0x1F, 0x8B};

// The file's bytes, unpacked when it is gzip-compressed (Debian's console fonts are):
// each member in turn, as gzip does, anything after the last one that is no member
// ignored, as zlib's gzread does.
Result<std::vector<uint8_t>> read_file(const std::string& path) {
    Result<std::vector<uint8_t>> raw = read_raw(path);
    if (!raw || !starts_with(*raw, kGzipMagic)) return raw;
    const std::vector<uint8_t>& file = *raw;
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor) return Refusal{path + ": cannot read: out of memory"};
    std::vector<uint8_t> bytes;
    size_t at = 0;
    while (at < file.size() && starts_with(std::span(file).subspan(at), kGzipMagic)) {
        // Room for a few times the member, more as it needs, up to the bound.
        size_t room =
            std::min(kMaxFileBytes - bytes.size(), std::max<size_t>(file.size() * 8, 65536));
        for (;;) {
            const size_t had = bytes.size();
            bytes.resize(had + room);
            size_t used = 0, made = 0;
            const libdeflate_result result = libdeflate_gzip_decompress_ex(
                decompressor.get(), file.data() + at, file.size() - at, bytes.data() + had, room,
                &used, &made);
            bytes.resize(had + (result == LIBDEFLATE_SUCCESS ? made : 0));
            if (result == LIBDEFLATE_SUCCESS) {
                at += used;
                break;
            }
            if (result != LIBDEFLATE_INSUFFICIENT_SPACE)
                return Refusal{path +
                               ": truncated or damaged: the compressed data does not unpack"};
            if (had + room >= kMaxFileBytes) {
                return Refusal{path + ": not a console font: more than " +
                               std::to_string(kMaxFileBytes) + " bytes"};
            }
            room = std::min(kMaxFileBytes - had, room * 4);
        }
    }
    return bytes;
}

// Little-endian reads; callers check the range first.
uint16_t le16(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
uint32_t le32(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

// Where the glyphs lie and whether a Unicode table follows them.
struct Layout {
    size_t glyphs_at = 0;
    uint32_t glyph_count = 0;
    bool has_table = false;
    int version = 0;
};

class PsfReader {
public:
    PsfReader(const std::string& path, std::span<const uint8_t> bytes)
        : path_(path), bytes_(bytes) {}

    Result<TextFont> read() const {
        const Result<Layout> read = read_layout();
        if (!read) return read.refusal();
        const Layout& layout = *read;
        const size_t table_at = layout.glyphs_at + size_t{layout.glyph_count} * kGlyphBytes;
        TextFont font{};
        if (!layout.has_table) {
            copy_glyphs(font, layout, [](unsigned code) { return code; });
            return font;
        }
        std::array<std::optional<uint32_t>, 256> glyph_of{};
        if (layout.version == 1) {
            read_psf1_table(table_at, layout.glyph_count, glyph_of);
        } else {
            if (auto refusal = read_psf2_table(table_at, layout.glyph_count, glyph_of))
                return *refusal;
        }
        // Character 00h is blank, as in the display's own character set; console
        // fonts list it under various spaces or not at all.
        glyph_of[0].reset();
        if (auto refusal = check_complete(glyph_of)) return *refusal;
        copy_glyphs(font, layout, [&](unsigned code) { return glyph_of[code]; });
        return font;
    }

private:
    Refusal refused(const std::string& what) const { return Refusal{path_ + ": " + what}; }

    std::string size_text(uint32_t width, uint32_t height) const {
        return std::to_string(width) + "x" + std::to_string(height);
    }

    std::optional<Refusal> check_size(uint32_t width, uint32_t height) const {
        if (width == kGlyphWidth && height == kGlyphHeight) return std::nullopt;
        return refused("glyphs are " + size_text(width, height) + ", the text display needs 8x16");
    }

    std::optional<Refusal> check_glyphs_present(const Layout& layout) const {
        const uint64_t end =
            uint64_t{layout.glyphs_at} + uint64_t{layout.glyph_count} * kGlyphBytes;
        if (end <= bytes_.size()) return std::nullopt;
        return refused("truncated: " + std::to_string(layout.glyph_count) + " glyphs need " +
                       std::to_string(end) + " bytes, the file has " +
                       std::to_string(bytes_.size()));
    }

    Result<Layout> read_layout() const {
        Layout layout;
        if (starts_with(bytes_, kPsf2Magic)) {
            if (bytes_.size() < kPsf2HeaderBytes)
                return refused("truncated: the PSF2 header is incomplete");
            const uint32_t header_bytes = le32(bytes_, 8);
            const uint32_t flags = le32(bytes_, 12);
            const uint32_t glyph_count = le32(bytes_, 16);
            const uint32_t glyph_bytes = le32(bytes_, 20);
            const uint32_t height = le32(bytes_, 24);
            const uint32_t width = le32(bytes_, 28);
            if (header_bytes < kPsf2HeaderBytes) {
                return refused("not a PSF font: header size " + std::to_string(header_bytes));
            }
            if (auto refusal = check_size(width, height)) return *refusal;
            if (glyph_bytes != kGlyphBytes) {
                return refused("not a PSF font: " + std::to_string(glyph_bytes) +
                               " bytes per 8x16 glyph instead of 16");
            }
            if (glyph_count < 256) {
                return refused("has " + std::to_string(glyph_count) +
                               " glyphs, at least 256 are needed");
            }
            layout = {header_bytes, glyph_count, (flags & kPsf2FlagTable) != 0, 2};
        } else if (starts_with(bytes_, kPsf1Magic)) {
            if (bytes_.size() < 4) return refused("truncated: the PSF1 header is incomplete");
            const uint8_t mode = bytes_[2];
            if (auto refusal = check_size(kGlyphWidth, bytes_[3])) return *refusal;
            const bool has_table = (mode & (kPsf1ModeTable | kPsf1ModeSequences)) != 0;
            layout = {4, (mode & kPsf1Mode512) != 0 ? 512u : 256u, has_table, 1};
        } else {
            return refused("not a PSF font: no PSF1 or PSF2 magic number");
        }
        if (auto refusal = check_glyphs_present(layout)) return *refusal;
        return layout;
    }

    void name_glyph(char32_t character, uint32_t glyph,
                    std::array<std::optional<uint32_t>, 256>& glyph_of) const {
        const std::optional<uint8_t> code = charset::unicode_to_cp437(character);
        if (code && !glyph_of[*code]) glyph_of[*code] = glyph;
    }

    // A table that stops early leaves the remaining glyphs unnamed.
    void read_psf1_table(size_t at, uint32_t glyph_count,
                         std::array<std::optional<uint32_t>, 256>& glyph_of) const {
        for (uint32_t glyph = 0; glyph < glyph_count; ++glyph) {
            bool in_sequences = false;
            for (;;) {
                if (bytes_.size() - at < 2) return;
                const uint16_t value = le16(bytes_, at);
                at += 2;
                if (value == kPsf1EndOfGlyph) break;
                if (value == kPsf1Sequence) {
                    in_sequences = true;
                } else if (!in_sequences) {
                    name_glyph(value, glyph, glyph_of);
                }
            }
        }
    }

    std::optional<Refusal> read_psf2_table(
        size_t at, uint32_t glyph_count, std::array<std::optional<uint32_t>, 256>& glyph_of) const {
        for (uint32_t glyph = 0; glyph < glyph_count; ++glyph) {
            bool in_sequences = false;
            for (;;) {
                if (at >= bytes_.size()) return std::nullopt;
                const uint8_t lead = bytes_[at];
                if (lead == kPsf2EndOfGlyph) {
                    ++at;
                    break;
                }
                if (lead == kPsf2Sequence) {
                    ++at;
                    in_sequences = true;
                    continue;
                }
                const std::optional<char32_t> character = read_utf8(at);
                if (!character) {
                    return refused("the Unicode table entry of glyph " + std::to_string(glyph) +
                                   " is not valid UTF-8");
                }
                if (!in_sequences) name_glyph(*character, glyph, glyph_of);
            }
        }
        return std::nullopt;
    }

    // The character at `at`, moving past it; nothing when it is not UTF-8.
    std::optional<char32_t> read_utf8(size_t& at) const {
        const uint8_t lead = bytes_[at];
        int continuation = 0;
        char32_t character = 0;
        if (lead < 0x80) {
            character = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            continuation = 1;
            character = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            continuation = 2;
            character = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            continuation = 3;
            character = lead & 0x07;
        } else {
            return std::nullopt;
        }
        ++at;
        for (int i = 0; i < continuation; ++i, ++at) {
            if (at >= bytes_.size() || (bytes_[at] & 0xC0) != 0x80) return std::nullopt;
            character = character << 6 | (bytes_[at] & 0x3F);
        }
        return character;
    }

    std::optional<Refusal> check_complete(
        const std::array<std::optional<uint32_t>, 256>& glyph_of) const {
        int missing = 0;
        unsigned first = 0;
        for (unsigned code = 1; code < 256; ++code) {
            if (glyph_of[code]) continue;
            if (missing++ == 0) first = code;
        }
        if (missing == 0) return std::nullopt;
        std::string what = "no glyph for CP437 character " + hex2(first) + " (" +
                           unicode_name(charset::cp437_to_unicode(static_cast<uint8_t>(first))) +
                           ")";
        if (missing > 1) what += " and " + std::to_string(missing - 1) + " more";
        return refused(what);
    }

    // glyph_for(code) gives the glyph index of a character, or nothing for a blank.
    template <typename GlyphFor>
    void copy_glyphs(TextFont& font, const Layout& layout, GlyphFor glyph_for) const {
        for (unsigned code = 0; code < 256; ++code) {
            const std::optional<uint32_t> glyph = glyph_for(code);
            if (!glyph) continue;
            const size_t from = layout.glyphs_at + size_t{*glyph} * kGlyphBytes;
            std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(from), kGlyphBytes,
                        font.rows.begin() + code * kGlyphBytes);
        }
    }

    const std::string& path_;
    std::span<const uint8_t> bytes_;
};

}  // namespace

Result<TextFont> load_psf_font(const std::string& path) {
    const Result<std::vector<uint8_t>> bytes = read_file(path);
    if (!bytes) return bytes.refusal();
    return parse_psf_font(*bytes, path);
}

Result<TextFont> parse_psf_font(std::span<const uint8_t> bytes, const std::string& name) {
    return PsfReader(name, bytes).read();
}

}  // namespace retrace::host
