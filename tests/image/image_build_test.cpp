#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "charset/cp437.h"
#include "image/embedded_image.h"
#include "image/exit_screen_asset.h"
#include "image/image.h"
#include "image/image_bytes.h"
#include "image/indexed_png.h"
#include "image/scroll_text_asset.h"
#include "image/utf8_text.h"
#include "model/image_layout.h"
#include "tests/case_name.h"
#include "tests/image/fixtures.h"
#include "tests/refusal_checks.h"

namespace retrace::image {
namespace {

using testing::starts_with;
using testing_support::refusal_text;
using testing_support::value_of;

using testing::AssetFolder;

Result<std::vector<uint8_t>> build_from(const AssetFolder& folder) {
    BuildOptions options;
    options.assets_dir = folder.path().string();
    return build_image(options);
}

std::string build_error(const AssetFolder& folder) { return refusal_text(build_from(folder)); }

TEST(BuildImage, WithNoOptionsGivesTheEmbeddedImage) {
    const std::vector<uint8_t> built = value_of(build_image({}));
    const auto embedded = embedded_image();
    ASSERT_EQ(built.size(), embedded.size());
    EXPECT_TRUE(std::equal(built.begin(), built.end(), embedded.begin()));
}

TEST(BuildImage, OverridesLandAtTheirOffsets) {
    BuildOptions options;
    options.effect_flags = 0x3B;
    options.exit_options = 0x00;
    options.sound_irq = 5;
    options.cycle_table = std::vector<CycleEntry>{{9, 30, false}, {6, 300, true}};
    const std::vector<uint8_t> built = value_of(build_image(options));
    const auto stored = embedded_image();

    EXPECT_EQ(built[layout::kEffectFlags], 0x3B);
    EXPECT_EQ(built[layout::kExitOptions], 0x00);
    EXPECT_EQ(built[layout::kSoundIrq], 5);
    const std::vector<uint8_t> table(built.begin() + layout::kCycleTable,
                                     built.begin() + layout::kCycleTable + layout::kCycleTableSize);
    std::vector<uint8_t> expected = {9, 0, 30, 0, 6, 0x80, 0x2C, 0x01, 0xFF, 0xFF};
    expected.resize(layout::kCycleTableSize, 0);
    EXPECT_EQ(table, expected);

    // Nothing else changes.
    std::vector<uint8_t> rest = built;
    rest[layout::kEffectFlags] = stored[layout::kEffectFlags];
    rest[layout::kExitOptions] = stored[layout::kExitOptions];
    rest[layout::kSoundIrq] = stored[layout::kSoundIrq];
    std::copy(stored.begin() + layout::kCycleTable,
              stored.begin() + layout::kCycleTable + layout::kCycleTableSize,
              rest.begin() + layout::kCycleTable);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), stored.begin()));
}

TEST(BuildImage, SixteenCycleEntriesPutTheEndMarkInTheLastWord) {
    BuildOptions options;
    options.cycle_table = std::vector<CycleEntry>(16, CycleEntry{3, 3, true});
    const std::vector<uint8_t> built = value_of(build_image(options));
    EXPECT_EQ(read_word(built, layout::kCycleTable + 15 * 4), 0x8003);
    EXPECT_EQ(read_word(built, layout::kCycleTable + 64), 0xFFFF);
}

TEST(BuildImage, RefusesCycleTablesOutsideThePalette) {
    const std::vector<std::pair<std::vector<CycleEntry>, std::string>> cases = {
        {{}, "--cycle-table: 0 entries"},
        {std::vector<CycleEntry>(17), "--cycle-table: 17 entries"},
        {{{0, 0, false}, {9, 3, false}},
         "--cycle-table entry 2 (ByteCount 9, EntryOffset 3, CYCLE_DOWN clear)"},
        {{{9, 757, true}}, "--cycle-table entry 1 (ByteCount 9, EntryOffset 757, CYCLE_DOWN set)"},
        {{{0, 766, false}}, "--cycle-table entry 1 (ByteCount 0, EntryOffset 766"},
    };
    for (const auto& [table, message] : cases) {
        BuildOptions options;
        options.cycle_table = table;
        EXPECT_TRUE(starts_with(refusal_text(build_image(options)), message));
    }
}

TEST(BuildImage, PacksTheAssetsInTheirImageFormats) {
    const std::vector<uint8_t> built = value_of(build_image({}));
    const std::string data = RETRACE_DATA_DIR;

    // The font sheet goes in glyph by glyph, each glyph column by column.
    const IndexedPng sheet = value_of(read_indexed_png(data + "/font.png", 320, 116));
    for (uint32_t glyph : {0u, 13u, 38u}) {
        for (uint32_t column : {0u, 7u, 31u}) {
            for (uint32_t row : {0u, 11u, 28u}) {
                const uint32_t x = glyph % 10 * 32 + column;
                const uint32_t y = glyph / 10 * 29 + row;
                ASSERT_EQ(built[layout::kScrollFont + glyph * 928 + column * 29 + row],
                          sheet.pixels[y * 320 + x])
                    << "glyph " << glyph << " pixel " << column << "," << row;
            }
        }
    }

    // The PLTE holds 8-bit components; the palette holds their DAC levels.
    const IndexedPng picture = value_of(read_indexed_png(data + "/picture.png", 320, 200));
    EXPECT_TRUE(
        std::equal(picture.pixels.begin(), picture.pixels.end(), built.begin() + layout::kPicture));
    for (size_t entry = 0; entry < 256; ++entry) {
        for (size_t c = 0; c < 3; ++c) {
            const uint8_t expected =
                entry < picture.palette.size() ? picture.palette[entry][c] >> 2 : 0;
            ASSERT_EQ(built[layout::kTargetPalette + entry * 3 + c], expected) << "entry " << entry;
        }
    }

    // The scroller text as indices into the charset.
    const std::u32string charset = value_of(read_font_charset(data + "/font-charset.txt"));
    const std::u32string text = value_of(decode_utf8(
        value_of(read_input_file(data + "/scroll-text.txt", kScrollTextFile)), "scroll-text.txt"));
    for (size_t i = 0; i < 220; ++i) {
        ASSERT_EQ(charset[built[layout::kScrollText + i]], text[i]) << "character " << i;
    }
}

TEST(BuildImage, GivesTheExitScreenTheAttributesOfItsRows) {
    const std::vector<uint8_t> built = value_of(build_image({}));
    const auto cell = [&](size_t row, size_t column) {
        return std::pair<uint8_t, uint8_t>(
            built[layout::kExitScreen + (row * 80 + column) * 2],
            built[layout::kExitScreen + (row * 80 + column) * 2 + 1]);
    };
    for (size_t column = 0; column < 80; ++column) {
        EXPECT_EQ(cell(0, column), std::make_pair(uint8_t{0xDC}, uint8_t{0x0F}));
        EXPECT_EQ(cell(1, column).second, column == 0 ? 0x7F : 0x7E);
        EXPECT_EQ(cell(2, column), std::make_pair(uint8_t{0xDF}, uint8_t{0x08}));
        for (size_t row : {3u, 5u, 21u, 23u, 24u})
            EXPECT_EQ(cell(row, column), std::make_pair(uint8_t{' '}, uint8_t{0}));
        EXPECT_EQ(cell(4, column).second, column < 75 ? 0x03 : 0x00);
        EXPECT_EQ(cell(22, column).second, column < 77 ? 0x03 : 0x00);
    }
    const std::vector<std::u32string> lines = split_lines(value_of(
        decode_utf8(value_of(read_input_file(std::string(RETRACE_DATA_DIR) + "/exit-screen.txt",
                                             kExitScreenFile)),
                    "exit-screen.txt")));
    for (size_t column = 0; column < 80; ++column) {
        EXPECT_EQ(charset::cp437_to_unicode(cell(1, column).first), lines[1][column]);
    }
}

TEST(BuildImage, PacksTheMenuForDos) {
    const std::vector<uint8_t> built = value_of(build_image({}));
    const auto menu = std::span(built).subspan(layout::kMenuText, 199);
    EXPECT_EQ(menu[0], 0xDA);
    EXPECT_EQ(menu[22], 0xBF);
    for (size_t line = 0; line < 7; ++line) {
        EXPECT_EQ(menu[line * 25 + 23], 0x0A);
        EXPECT_EQ(menu[line * 25 + 24], 0x0D);
    }
    EXPECT_EQ(menu[7 * 25], 0xC0);
    EXPECT_EQ(menu[197], 0xD9);
    EXPECT_EQ(menu[198], '$');
}

TEST(BuildImage, ShortPaletteLeavesTheRestBlackAndAllowsAnyIndex) {
    AssetFolder folder;
    IndexedPng picture = value_of(read_indexed_png(folder.file("picture.png"), 320, 200));
    picture.palette.resize(16);
    picture.palette[0] = {3, 3, 3};  // below 4: level 0, still black
    picture.pixels[0] = 200;
    testing::write_indexed_png(folder.file("picture.png"), 320, 200, picture);
    const std::vector<uint8_t> built = value_of(build_from(folder));
    EXPECT_TRUE(std::all_of(built.begin() + layout::kTargetPalette + 48,
                            built.begin() + layout::kExitScreen, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(built[layout::kPicture], 200);
}

TEST(ReadIndexedPng, DamagedFilesAreRefusedNeverOverread) {
    testing::TempFolder folder;
    const std::vector<uint8_t> original =
        testing::read_bytes(std::string(RETRACE_DATA_DIR) + "/font.png");
    std::mt19937 random(1);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = original;
        const int flips = 1 + round % 8;
        for (int i = 0; i < flips; ++i)
            bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        if (round % 5 == 0) bytes.resize(random() % bytes.size());
        testing::write_bytes(folder.file("font.png"), bytes);
        const Result<IndexedPng> png = read_indexed_png(folder.file("font.png"), 320, 116);
        if (!png) {
            EXPECT_TRUE(starts_with(png.refusal().message, folder.file("font.png") + ": "));
        }
    }
}

// One asset broken, and the start of the message: the file, the position and the rule.
struct AssetCase {
    const char* name;
    std::function<void(const AssetFolder&)> change;
    const char* file;
    std::string message;
};

void PrintTo(const AssetCase& c, std::ostream* out) { *out << c.name; }

void change_png(const AssetFolder& folder, const char* name, uint32_t width, uint32_t height,
                const std::function<void(IndexedPng&)>& change) {
    IndexedPng png = value_of(read_indexed_png(folder.file(name), width, height));
    change(png);
    testing::write_indexed_png(folder.file(name), width, height, png);
}

void change_json(const AssetFolder& folder, const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json config = nlohmann::json::parse(folder.read_text("intro.json"));
    change(config);
    folder.write_text("intro.json", config.dump(2));
}

void change_line(const AssetFolder& folder, const char* name, size_t line,
                 const std::function<void(std::u32string&)>& change) {
    std::vector<std::u32string> lines =
        split_lines(value_of(decode_utf8(folder.read_text(name), name)));
    change(lines.at(line));
    std::u32string text;
    for (const auto& l : lines) text += l + U"\n";
    folder.write_text(name, encode_utf8(text));
}

// A character the charset lacks.
char32_t character_without_glyph(const AssetFolder& folder) {
    const std::u32string charset = value_of(read_font_charset(folder.file("font-charset.txt")));
    for (char32_t c : U"#~^@\u2603") {
        if (charset.find(c) == std::u32string::npos) return c;
    }
    return U'\u2603';
}

class BrokenAsset : public ::testing::TestWithParam<AssetCase> {};

TEST_P(BrokenAsset, IsRefusedNamingFilePositionAndRule) {
    AssetFolder folder;
    GetParam().change(folder);
    EXPECT_TRUE(
        starts_with(build_error(folder), folder.file(GetParam().file) + ": " + GetParam().message));
}

const AssetCase kAssetCases[] = {
    {"PictureBandNotBlack",
     [](const AssetFolder& f) {
         change_png(f, "picture.png", 320, 200,
                    [](IndexedPng& p) { p.pixels[150 * 320 + 17] = 5; });
     },
     "picture.png", "pixel 17,150 is index 5; rows 149 to 182 must be all index 0"},
    {"PictureLastBandRowNotBlack",
     [](const AssetFolder& f) {
         change_png(f, "picture.png", 320, 200,
                    [](IndexedPng& p) { p.pixels[182 * 320 + 319] = 1; });
     },
     "picture.png", "pixel 319,182 is index 1"},
    {"PicturePaletteEntryZeroNotBlack",
     [](const AssetFolder& f) {
         change_png(f, "picture.png", 320, 200, [](IndexedPng& p) { p.palette[0] = {16, 0, 0}; });
     },
     "picture.png", "palette entry 0 is (16, 0, 0); it must be black"},
    {"PictureWrongSize",
     [](const AssetFolder& f) {
         testing::write_png(f.file("picture.png"), 320, 199, std::vector<uint8_t>(320 * 199),
                            {{0, 0, 0}});
     },
     "picture.png", "320 x 199 pixels; it must be 320 x 200"},
    {"PictureNotIndexed",
     [](const AssetFolder& f) {
         testing::write_png(f.file("picture.png"), 320, 200, {}, {}, {8, 2});
     },
     "picture.png", "RGB pixels; it must be an 8-bit indexed PNG"},
    {"PictureFourBit",
     [](const AssetFolder& f) {
         testing::write_png(f.file("picture.png"), 320, 200, {}, {{0, 0, 0}}, {4, 3});
     },
     "picture.png", "4-bit indexed pixels"},
    {"PictureNotPng", [](const AssetFolder& f) { f.write_text("picture.png", "GIF89a"); },
     "picture.png", "not a PNG file"},
    {"PictureTruncated",
     [](const AssetFolder& f) {
         std::vector<uint8_t> bytes = testing::read_bytes(f.file("picture.png"));
         bytes.resize(bytes.size() / 2);
         f.write_bytes("picture.png", bytes);
     },
     "picture.png", "damaged PNG"},
    {"FontPixelOfAnotherColour",
     [](const AssetFolder& f) {
         change_png(f, "font.png", 320, 116, [](IndexedPng& p) { p.pixels[36 * 320 + 69] = 7; });
     },
     "font.png",
     "pixel 69,36 (glyph 12, pixel 5,7) is index 7; the font uses only indices 0, 2, 3 and 254"},
    {"FontBlankGlyphNotBlank",
     [](const AssetFolder& f) {
         change_png(f, "font.png", 320, 116, [](IndexedPng& p) { p.pixels[90 * 320 + 297] = 2; });
     },
     "font.png",
     "pixel 297,90 (glyph 39, pixel 9,3) is index 2; glyph 39, the blank, is all index 0"},
    {"FontMissing", [](const AssetFolder& f) { std::filesystem::remove(f.file("font.png")); },
     "font.png", "no such file"},
    {"CharsetShort",
     [](const AssetFolder& f) {
         std::u32string c = value_of(read_font_charset(f.file("font-charset.txt")));
         f.write_text("font-charset.txt", encode_utf8(c.substr(1)) + "\n");
     },
     "font-charset.txt", "39 characters"},
    {"CharsetRepeats",
     [](const AssetFolder& f) {
         std::u32string c = value_of(read_font_charset(f.file("font-charset.txt")));
         c[5] = c[0];
         f.write_text("font-charset.txt", encode_utf8(c));
     },
     "font-charset.txt", "column 6: "},
    {"CharsetLastNotSpace",
     [](const AssetFolder& f) {
         std::u32string c = value_of(read_font_charset(f.file("font-charset.txt")));
         c[39] = character_without_glyph(f);
         f.write_text("font-charset.txt", encode_utf8(c));
     },
     "font-charset.txt", "column 40: "},
    {"ScrollTextCharacterWithoutGlyph",
     [](const AssetFolder& f) {
         std::u32string t = value_of(decode_utf8(f.read_text("scroll-text.txt"), ""));
         t[36] = character_without_glyph(f);
         f.write_text("scroll-text.txt", encode_utf8(t));
     },
     "scroll-text.txt", "line 1, column 37: "},
    {"ScrollTextTooLong",
     [](const AssetFolder& f) {
         std::u32string t = value_of(decode_utf8(f.read_text("scroll-text.txt"), ""));
         if (t.back() == U'\n') t.pop_back();
         f.write_text("scroll-text.txt", encode_utf8(t + t.substr(0, 1)));
     },
     "scroll-text.txt", "221 characters; the scroller text is exactly 220"},
    {"ScrollTextNotUtf8",
     [](const AssetFolder& f) {
         std::string t = f.read_text("scroll-text.txt");
         t[3] = '\xC3';
         t[4] = 'A';
         f.write_text("scroll-text.txt", t);
     },
     "scroll-text.txt", "line 1, column 4: not UTF-8 (byte C3h)"},
    {"ExitScreenLineShort",
     [](const AssetFolder& f) {
         change_line(f, "exit-screen.txt", 4, [](std::u32string& l) { l.pop_back(); });
     },
     "exit-screen.txt", "line 5 (screen row 4): 79 characters"},
    {"ExitScreenLineEndsInCr",
     [](const AssetFolder& f) {
         change_line(f, "exit-screen.txt", 0, [](std::u32string& l) { l += U'\r'; });
     },
     "exit-screen.txt", "line 1 (screen row 0): 81 characters, ending in CR"},
    {"ExitScreenTooFewLines",
     [](const AssetFolder& f) {
         std::vector<std::u32string> lines =
             split_lines(value_of(decode_utf8(f.read_text("exit-screen.txt"), "")));
         lines.pop_back();
         std::u32string text;
         for (const auto& l : lines) text += l + U"\n";
         f.write_text("exit-screen.txt", encode_utf8(text));
     },
     "exit-screen.txt", "24 lines"},
    {"ExitScreenHalfBlockRowBroken",
     [](const AssetFolder& f) {
         change_line(f, "exit-screen.txt", 0, [](std::u32string& l) { l[6] = U'x'; });
     },
     "exit-screen.txt",
     "line 1 (screen row 0), column 7: 'x' (U+0078); row 0 is 80 lower half blocks"},
    {"ExitScreenTextRowTail",
     [](const AssetFolder& f) {
         change_line(f, "exit-screen.txt", 4, [](std::u32string& l) { l[77] = U'x'; });
     },
     "exit-screen.txt", "line 5 (screen row 4), column 78: 'x' (U+0078); rows 4, 8, 12, 16 and 20"},
    {"ExitScreenBlankRowWritten",
     [](const AssetFolder& f) {
         change_line(f, "exit-screen.txt", 23, [](std::u32string& l) { l[0] = U'.'; });
     },
     "exit-screen.txt", "line 24 (screen row 23), column 1: '.' (U+002E); rows 3, 5, 7"},
    {"ExitScreenNotCodePage437",
     [](const AssetFolder& f) {
         change_line(f, "exit-screen.txt", 1, [](std::u32string& l) { l[9] = U'€'; });
     },
     "exit-screen.txt", "line 2 (screen row 1), column 10: '€' (U+20AC) is not in code page 437"},
    {"SoundMenuChanged",
     [](const AssetFolder& f) {
         std::string t = f.read_text("sound-menu.txt");
         t.replace(t.find("IRQ 7"), 5, "IRQ 8");
         f.write_text("sound-menu.txt", t);
     },
     "sound-menu.txt", "line 4, column 18: '8' (U+0038) where the menu has '7' (U+0037)"},
    {"SoundMenuCut",
     [](const AssetFolder& f) {
         std::string t = f.read_text("sound-menu.txt");
         f.write_text("sound-menu.txt", t.substr(0, t.rfind("└")));
     },
     "sound-menu.txt", "ends early, at line 7, column 24 of the menu"},
    {"IntroFlagsTooBig",
     [](const AssetFolder& f) {
         change_json(f, [](nlohmann::json& j) { j["effect_flags"] = "0x1BA"; });
     },
     "intro.json", "effect_flags is \"0x1BA\"; allowed: a number from 0 to 255"},
    {"IntroNegativeNumber",
     [](const AssetFolder& f) { change_json(f, [](nlohmann::json& j) { j["sound_irq"] = -1; }); },
     "intro.json", "sound_irq is -1"},
    {"IntroUnknownKey",
     [](const AssetFolder& f) { change_json(f, [](nlohmann::json& j) { j["efect_flags"] = 0; }); },
     "intro.json", "unknown key \"efect_flags\""},
    {"IntroMissingKey",
     [](const AssetFolder& f) {
         change_json(f, [](nlohmann::json& j) { j.erase("exit_options"); });
     },
     "intro.json", "no \"exit_options\""},
    {"IntroStartColourLevel",
     [](const AssetFolder& f) {
         change_json(f, [](nlohmann::json& j) { j["start_colour"][2] = 64; });
     },
     "intro.json", "start_colour[2] is 64; allowed: a number from 0 to 63"},
    {"IntroStarRowsShort",
     [](const AssetFolder& f) {
         change_json(f, [](nlohmann::json& j) { j["star_rows"].erase(0); });
     },
     "intro.json", "star_rows must be an array of 65 values"},
    {"IntroCycleEntryOutsideThePalette",
     [](const AssetFolder& f) {
         change_json(f, [](nlohmann::json& j) {
             j["cycle_table"][0] = {{"byte_count", 9}, {"entry_offset", "0x3"}, {"down", false}};
         });
     },
     "intro.json",
     "cycle_table[0] (ByteCount 9, EntryOffset 3, CYCLE_DOWN clear): the range reaches outside the "
     "palette"},
    {"IntroNotJson",
     [](const AssetFolder& f) { f.write_text("intro.json", "{ \"sound_irq\": 0,"); }, "intro.json",
     "not valid JSON: "},
};

INSTANTIATE_TEST_SUITE_P(EveryRule, BrokenAsset, ::testing::ValuesIn(kAssetCases),
                         testing_support::CaseName());

}  // namespace
}  // namespace retrace::image
