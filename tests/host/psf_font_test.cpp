#include "host/display/psf_font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "charset/cp437.h"

namespace retrace::host {
namespace {

using pc::TextFont;

using Bytes = std::vector<uint8_t>;

// Needed by the first test alone, which is skipped where the file is absent; the other tests make
// their own fonts.
constexpr char kDefaultFont[] = "/usr/share/consolefonts/default8x16.psf.gz";

// A glyph line that differs between glyphs, so a glyph taken from the wrong place shows.
uint8_t pattern(unsigned glyph, unsigned y) {
    // 13 * 256 is a multiple of 256 and vanishes in the cast, so the term with glyph >> 8 is what
    // keeps glyph 256 apart from glyph 0: their first lines are 102 and 1.
    return static_cast<uint8_t>(glyph * 13 + y * 71 + (glyph >> 8) * 101 + 1);
}

// Sixteen bytes a glyph, one for each line, so line y of glyph g lies at 16 * g + y and 512 glyphs
// take 8192 bytes.
Bytes glyphs(unsigned count) {
    Bytes bytes;
    for (unsigned glyph = 0; glyph < count; ++glyph) {
        for (unsigned y = 0; y < 16; ++y) bytes.push_back(pattern(glyph, y));
    }
    return bytes;
}

// Shifting puts the low byte first whatever the byte order of the machine running the test: 300
// becomes 2C 01 00 00.
void append_le32(Bytes& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void append_le16(Bytes& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Three bytes are the longest form written, so c must stay below U+10000, as the characters listed
// in these tables do. U+2126 becomes E2 84 A6, and U+0000 a single zero byte.
void append_utf8(Bytes& bytes, char32_t c) {
    if (c < 0x80) {
        bytes.push_back(static_cast<uint8_t>(c));
    } else if (c < 0x800) {
        bytes.push_back(static_cast<uint8_t>(0xC0 | c >> 6));
        bytes.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else {
        bytes.push_back(static_cast<uint8_t>(0xE0 | c >> 12));
        bytes.push_back(static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F)));
        bytes.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
}

// The version 1 header has no glyph count: bit 0 of the mode chooses between 256 and 512. Nothing
// here checks the mode or the height against glyph_bytes, which lets the tests build fonts whose
// header promises more than they hold.
Bytes psf1(uint8_t mode, uint8_t height, const Bytes& glyph_bytes, const Bytes& table = {}) {
    Bytes bytes = {0x36, 0x04, mode, height};
    bytes.insert(bytes.end(), glyph_bytes.begin(), glyph_bytes.end());
    bytes.insert(bytes.end(), table.begin(), table.end());
    return bytes;
}

// The defaults describe a plain 8x16 font of 256 glyphs without a table, so a test names just the
// fields it changes. The initializers must keep the order of declaration.
struct Psf2Header {
    uint32_t header_bytes = 32;
    uint32_t flags = 0;
    uint32_t glyph_count = 256;
    uint32_t glyph_bytes = 16;
    uint32_t height = 16;
    uint32_t width = 8;
};

Bytes psf2(const Psf2Header& header, const Bytes& glyph_bytes, const Bytes& table = {}) {
    Bytes bytes = {0x72, 0xB5, 0x4A, 0x86};
    append_le32(bytes, 0);
    append_le32(bytes, header.header_bytes);
    append_le32(bytes, header.flags);
    append_le32(bytes, header.glyph_count);
    append_le32(bytes, header.glyph_bytes);
    append_le32(bytes, header.height);
    append_le32(bytes, header.width);
    // A header longer than 32 bytes is filled up with zeros, so 40 adds 8 of them before the
    // glyphs. The max keeps a declared size of 16 from cutting off fields already written; such a
    // font still has 32 bytes there and merely claims fewer.
    bytes.resize(std::max<size_t>(bytes.size(), header.header_bytes), 0);
    bytes.insert(bytes.end(), glyph_bytes.begin(), glyph_bytes.end());
    bytes.insert(bytes.end(), table.begin(), table.end());
    return bytes;
}

// The fonts with a table hold 512 glyphs and keep CP437 character c in glyph 511 - c,
// so glyphs 0-255 are free for decoys that a careless reader would pick.
constexpr unsigned kTableGlyphs = 512;
// Code 0 maps to glyph 511, 'A' (65) to 446 and code 255 to 256.
unsigned glyph_of(unsigned code) { return kTableGlyphs - 1 - code; }

// Per glyph: the characters to list, then the sequences (each a list of characters).
struct TableEntry {
    std::vector<char32_t> characters;
    std::vector<std::vector<char32_t>> sequences;
};

// Makes an entry for every glyph, even an empty one, because an entry's place in the table is what
// tells its glyph. The filter leaves characters out of the main mapping only; the four extra
// entries at the end go in regardless, so they must not satisfy a lookup for a character that was
// filtered out.
std::vector<TableEntry> cp437_entries(const std::function<bool(uint8_t)>& keep) {
    std::vector<TableEntry> entries(kTableGlyphs);
    for (unsigned code = 0; code < 256; ++code) {
        if (keep(static_cast<uint8_t>(code))) {
            entries[glyph_of(code)].characters.push_back(
                charset::cp437_to_unicode(static_cast<uint8_t>(code)));
        }
    }
    // With the high half filtered out, EAh must still count among the 128 missing characters: the
    // Ohm sign does not stand in for Omega.
    entries[glyph_of(0xEA)].characters.push_back(0x2126);  // Ohm sign beside Omega
    entries[3].characters.push_back(0x20AC);               // not in CP437: ignored
    // Glyph 5 would win over glyph 446 if a reader took the first 'A' it met. In the font without
    // 'A' this sequence remains, and 41h must be reported missing all the same.
    entries[5].sequences.push_back({U'A', 0x0301});        // A + combining acute is not 'A'
    entries[7].characters.push_back(0x0000);               // 00h stays blank whatever lists it
    return entries;
}

bool keep_all(uint8_t) { return true; }

// Single characters go before the sequences, since after a marker everything up to the next marker
// or the end of the entry belongs to a sequence. Glyph 5 comes out as FE FF 41 00 01 03 FF FF.
Bytes psf1_table(const std::vector<TableEntry>& entries) {
    Bytes table;
    for (const TableEntry& entry : entries) {
        for (char32_t c : entry.characters) append_le16(table, static_cast<uint16_t>(c));
        for (const auto& sequence : entry.sequences) {
            append_le16(table, 0xFFFE);
            for (char32_t c : sequence) append_le16(table, static_cast<uint16_t>(c));
        }
        append_le16(table, 0xFFFF);
    }
    return table;
}

// FE and FF never occur in UTF-8, so one byte is enough for each marker. Glyph 5 comes out as FE
// 41 CC 81 FF.
Bytes psf2_table(const std::vector<TableEntry>& entries) {
    Bytes table;
    for (const TableEntry& entry : entries) {
        for (char32_t c : entry.characters) append_utf8(table, c);
        for (const auto& sequence : entry.sequences) {
            table.push_back(0xFE);
            for (char32_t c : sequence) append_utf8(table, c);
        }
        table.push_back(0xFF);
    }
    return table;
}

// Mode 0x03 joins the bit for 512 glyphs with the bit for a table.
Bytes psf1_with_table(const std::function<bool(uint8_t)>& keep = keep_all) {
    return psf1(0x03, 16, glyphs(kTableGlyphs), psf1_table(cp437_entries(keep)));
}

Bytes psf2_with_table(const std::function<bool(uint8_t)>& keep = keep_all) {
    return psf2({.flags = 1, .glyph_count = kTableGlyphs}, glyphs(kTableGlyphs),
                psf2_table(cp437_entries(keep)));
}

std::string temp_path(const std::string& name) {
    return (std::filesystem::path(testing::TempDir()) / ("psf_font_test_" + name)).string();
}

// Returns void because the ASSERT macros need it. A failed assertion leaves this function only,
// and the caller carries on to load whatever was written.
void write_file(const std::string& path, const Bytes& bytes, bool gzip) {
    if (gzip) {
        gzFile file = gzopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        if (!bytes.empty()) {
            ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())),
                      static_cast<int>(bytes.size()));
        }
        // Closing writes out what zlib still holds and the gzip trailer, so its result has to be
        // checked as well as that of gzwrite.
        ASSERT_EQ(gzclose(file), Z_OK);
    } else {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(file.good());
    }
}

// Returns the compressed bytes as they lie on disk, which lets a test cut the gzip stream itself
// instead of the font inside it.
Bytes read_raw(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// The font at path; a refusal fails the test.
TextFont loaded_font(const std::string& path) {
    const Result<TextFont> font = load_psf_font(path);
    if (!font) {
        ADD_FAILURE() << font.refusal().message;
        return {};
    }
    return *font;
}

// What the refusal of the font at path says; a font that loads fails the test.
std::string refusal_of(const std::string& path) {
    const Result<TextFont> font = load_psf_font(path);
    if (font) {
        ADD_FAILURE() << path << " loaded";
        return {};
    }
    return font.refusal().message;
}

TEST(PsfFont, LoadsTheInstalledConsoleFont) {
    if (!std::filesystem::exists(kDefaultFont)) GTEST_SKIP() << kDefaultFont << " is not installed";
    const TextFont font = loaded_font(kDefaultFont);
    auto line = [&](uint8_t code, int y) { return font.rows[code * 16 + y]; };
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(line(0xDB, y), 0xFF) << y;  // full block
        EXPECT_EQ(line(0x20, y), 0x00) << y;
        EXPECT_EQ(line(0x00, y), 0x00) << y;
    }
    EXPECT_EQ(line(0xDC, 0), 0x00);  // lower half block
    EXPECT_EQ(line(0xDC, 15), 0xFF);
    int letter_pixels = 0;
    for (int y = 0; y < 16; ++y) letter_pixels += std::popcount(line('A', y));
    EXPECT_GT(letter_pixels, 10);
}

struct ValidCase {
    const char* name;
    Bytes bytes;
    bool gzip;
    bool has_table;
};

TEST(PsfFont, ReadsBothVersionsPlainAndCompressed) {
    const std::vector<ValidCase> cases = {
        {"psf1", psf1(0x00, 16, glyphs(256)), false, false},
        {"psf1_gz", psf1(0x00, 16, glyphs(256)), true, false},
        {"psf1_512", psf1(0x01, 16, glyphs(512)), false, false},
        {"psf2_300", psf2({.glyph_count = 300}, glyphs(300)), false, false},
        {"psf2_long_header_gz", psf2({.header_bytes = 40}, glyphs(256)), true, false},
        {"psf1_table", psf1_with_table(), false, true},
        {"psf1_table_gz", psf1_with_table(), true, true},
        {"psf1_sequences_flag", psf1(0x05, 16, glyphs(512), psf1_table(cp437_entries(keep_all))),
         false, true},
        {"psf2_table", psf2_with_table(), false, true},
        {"psf2_table_gz", psf2_with_table(), true, true},
    };
    for (const ValidCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp_path(c.name);
        write_file(path, c.bytes, c.gzip);
        const TextFont font = loaded_font(path);
        for (unsigned code = 0; code < 256; ++code) {
            for (unsigned y = 0; y < 16; ++y) {
                uint8_t expected = pattern(code, y);
                if (c.has_table) expected = code == 0 ? 0 : pattern(glyph_of(code), y);
                ASSERT_EQ(font.rows[code * 16 + y], expected) << "code " << code << " line " << y;
            }
        }
    }
}

struct BrokenCase {
    const char* name;
    Bytes bytes;
    bool gzip;
    const char* message;  // part of the expected message
};

// Works on its own copy, so one whole font can serve many cuts. The size must not exceed the
// font's, or resize would add zeros.
Bytes cut(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Changes a finished font. Offset 8, after magic and version, holds the header size; passing
// 0x7FFFFFFF to psf2() instead would make it pad the font to two gigabytes.
Bytes with_le32(Bytes bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

TEST(PsfFont, RejectsBrokenFontsNamingFileAndFault) {
    Bytes wrong_magic = psf2({}, glyphs(256));
    wrong_magic[3] = 0x87;
    const Bytes gzip_font = [] {
        const std::string path = temp_path("whole.gz");
        write_file(path, psf2({}, glyphs(256)), true);
        return read_raw(path);
    }();

    const std::vector<BrokenCase> cases = {
        {"empty", {}, false, "not a PSF font"},
        {"wrong_magic", wrong_magic, false, "not a PSF font"},
        {"psf1_header_cut", {0x36, 0x04, 0x00}, false, "truncated"},
        {"psf1_glyphs_cut", cut(psf1(0x00, 16, glyphs(256)), 4 + 255 * 16), false, "truncated"},
        {"psf1_512_with_256", psf1(0x01, 16, glyphs(256)), false, "truncated"},
        {"psf2_header_cut", cut(psf2({}, glyphs(256)), 20), false, "truncated"},
        {"psf2_glyphs_cut_gz", cut(psf2({}, glyphs(256)), 32 + 4000), true, "truncated"},
        {"psf2_header_past_end", with_le32(psf2({}, glyphs(256)), 8, 0x7FFFFFFF), false,
         "truncated"},
        {"psf2_huge_count", psf2({.glyph_count = 0xFFFFFFFF}, glyphs(256)), false, "truncated"},
        {"gzip_stream_cut", cut(gzip_font, gzip_font.size() / 2), false, "truncated"},
        {"psf2_short_header", psf2({.header_bytes = 16}, glyphs(256)), false, "header size 16"},
        {"psf1_8x8", psf1(0x00, 8, Bytes(256 * 8)), false, "8x8"},
        {"psf2_8x14", psf2({.glyph_bytes = 14, .height = 14}, Bytes(256 * 14)), false, "8x14"},
        {"psf2_9x16", psf2({.glyph_bytes = 32, .width = 9}, Bytes(256 * 32)), false, "9x16"},
        {"psf2_glyph_bytes", psf2({.glyph_bytes = 32}, Bytes(256 * 32)), false, "32 bytes per"},
        {"psf2_200_glyphs", psf2({.glyph_count = 200}, glyphs(200)), false, "200 glyphs"},
        {"psf1_no_A", psf1_with_table([](uint8_t c) { return c != 'A'; }), false,
         "CP437 character 41h (U+0041)"},
        {"psf2_no_smiley", psf2_with_table([](uint8_t c) { return c != 0x01; }), true,
         "CP437 character 01h (U+263A)"},
        {"psf2_no_high_half", psf2_with_table([](uint8_t c) { return c < 0x80; }), false,
         "CP437 character 80h (U+00C7) and 127 more"},
        {"psf2_no_table_data", psf2({.flags = 1}, glyphs(256)), false, "CP437 character 01h"},
        {"psf2_bad_utf8", psf2({.flags = 1}, glyphs(256), {0x41, 0xC3, 0x41, 0xFF}), false,
         "glyph 0 is not valid UTF-8"},
        {"psf2_utf8_cut", psf2({.flags = 1}, glyphs(256), {0xE2, 0x96}), false, "not valid UTF-8"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp_path(c.name);
        write_file(path, c.bytes, c.gzip);
        const std::string message = refusal_of(path);
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(PsfFont, RejectsFilesItCannotRead) {
    const std::string missing = temp_path("missing.psf");
    std::filesystem::remove(missing);
    const std::string directory = temp_path("directory");
    std::filesystem::create_directories(directory);
    const std::vector<std::pair<std::string, std::string>> cases = {{missing, "cannot open: "},
                                                                    {directory, "cannot read: "}};
    for (const auto& [path, message] : cases) {
        const std::string said = refusal_of(path);
        EXPECT_NE(said.find(path + ": " + message), std::string::npos) << said;
    }
}

// A console font is a few kilobytes: a file of gigabytes is refused before it is read,
// and an endless device after the limit's worth of it.
TEST(PsfFont, RefusesFilesPastTheLimit) {
    const std::string huge = temp_path("huge.psf");
    write_file(huge, psf2_with_table(), false);
    std::filesystem::resize_file(huge, 3'000'000'000);  // sparse: takes no disk space
    const std::vector<std::pair<std::string, std::string>> cases = {
        {huge, huge + ": not a console font: 3000000000 bytes, more than 4194304"},
        {"/dev/zero", "/dev/zero: not a console font: more than 4194304 bytes"}};
    for (const auto& [path, message] : cases) EXPECT_EQ(refusal_of(path), message);
    std::filesystem::remove(huge);
}

Bytes gzipped(const Bytes& bytes) {
    const std::string path = temp_path("member.gz");
    write_file(path, bytes, true);
    return read_raw(path);
}

Bytes joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A compressed font is read as gzip reads it: member after member, and whatever follows
// the last member that is no member left alone; what it unpacks to is bounded as a plain
// file is.
TEST(PsfFont, ReadsGzipMembersAndBoundsWhatTheyUnpackTo) {
    const Bytes font = psf2_with_table();
    const Bytes half(font.begin(), font.begin() + static_cast<ptrdiff_t>(font.size() / 2));
    const Bytes rest(font.begin() + static_cast<ptrdiff_t>(font.size() / 2), font.end());
    const std::string plain_path = temp_path("plain.psf");
    write_file(plain_path, font, false);
    const TextFont plain = loaded_font(plain_path);
    struct GzipCase {
        const char* name;
        Bytes file;
        const char* message;  // part of the expected message; none: the font loads
    };
    const std::vector<GzipCase> cases = {
        {"two_members", joined(gzipped(half), gzipped(rest)), nullptr},
        {"bytes_after_the_member", joined(gzipped(font), Bytes{'n', 'o', 't', 'e'}), nullptr},
        {"damaged_second_member", joined(gzipped(half), cut(gzipped(rest), 12)), "truncated"},
        {"unpacks_past_the_limit", gzipped(Bytes(size_t{5} << 20, 0)),
         "not a console font: more than 4194304 bytes"},
    };
    for (const GzipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp_path(c.name);
        write_file(path, c.file, false);
        if (c.message == nullptr) {
            EXPECT_EQ(loaded_font(path).rows, plain.rows);
            continue;
        }
        const std::string message = refusal_of(path);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// Prefixes and corruptions of a valid font either load or are refused, throwing
// nothing; the sanitizer builds catch any read past the data.
TEST(PsfFont, DamagedFilesFailCleanly) {
    const std::string path = temp_path("damaged");
    for (const Bytes& whole : {psf1_with_table(), psf2_with_table()}) {
        const size_t table_at = whole[0] == 0x36 ? 4 + kTableGlyphs * 16 : 32 + kTableGlyphs * 16;
        for (size_t size = 0; size < whole.size(); ++size) {
            // Every cut in the header, a sample through the glyphs and the table.
            const bool sample =
                size < 64 || (size < table_at ? size % 61 == 0 : (size - table_at) % 3 == 0);
            if (!sample) continue;
            write_file(path, cut(whole, size), false);
            const Result<TextFont> font = load_psf_font(path);
            if (size < table_at) {
                EXPECT_FALSE(font) << size;
            }
        }
        std::mt19937 random(12345);
        for (int round = 0; round < 200; ++round) {
            Bytes bytes = whole;
            for (int i = 0; i < 4; ++i) {
                // Most hits go to the header and the table, where the structure is.
                const size_t at =
                    i % 2 == 0 ? random() % 32 : table_at + random() % (whole.size() - table_at);
                bytes[at] = static_cast<uint8_t>(random());
            }
            write_file(path, bytes, round % 2 == 0);
            (void)load_psf_font(path);
        }
    }
}

}  // namespace
}  // namespace retrace::host
