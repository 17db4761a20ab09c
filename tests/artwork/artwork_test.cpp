// The committed artwork in data/, held to what the intro asks of it, and the generator
// that writes it, held to writing it again byte for byte.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "charset/cp437.h"
#include "image/embedded_image.h"
#include "image/exit_screen_asset.h"
#include "image/image.h"
#include "image/indexed_png.h"
#include "image/intro_config.h"
#include "image/showcase.h"
#include "image/utf8_text.h"
#include "model/image_layout.h"
#include "tests/refusal_checks.h"

namespace retrace {
namespace {

namespace fs = std::filesystem;
using testing_support::value_of;
using Rgb = std::array<uint8_t, 3>;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint8_t kFontOutline = 2;
constexpr uint8_t kFontBody = 3;
constexpr uint8_t kFontHighlight = 254;

std::string data_file(const char* name) { return (fs::path(RETRACE_DATA_DIR) / name).string(); }

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Perceived brightness, 0 to 1, of a PNG colour.
double brightness(const Rgb& colour) {
    return (0.30 * colour[0] + 0.59 * colour[1] + 0.11 * colour[2]) / 255.0;
}

int distance(const Rgb& a, const Rgb& b) {
    int sum = 0;
    for (size_t c = 0; c < 3; ++c) sum += std::abs(int(a[c]) - int(b[c]));
    return sum;
}

class Picture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        picture_ = new image::IndexedPng(
            value_of(image::read_indexed_png(data_file("picture.png"), kWidth, kHeight)));
    }
    static void TearDownTestSuite() { delete picture_; }

    static uint8_t at(int x, int y) { return picture_->pixels[size_t(y * kWidth + x)]; }
    static const Rgb& colour(int entry) { return picture_->palette.at(size_t(entry)); }
    static int count_in_rows(int first, int last, uint8_t index) {
        int count = 0;
        for (int y = first; y <= last; ++y)
            for (int x = 0; x < kWidth; ++x) count += at(x, y) == index;
        return count;
    }

    static image::IndexedPng* picture_;
};

image::IndexedPng* Picture::picture_ = nullptr;

TEST_F(Picture, KeepsTheRowsTheIntroCountsOn) {
    EXPECT_EQ(count_in_rows(149, 182, 0), 34 * kWidth) << "the scroller's band is black";
    EXPECT_EQ(count_in_rows(199, 199, 0), 0)
        << "row 199 has content, though the reveal never shows it";
    EXPECT_LT(count_in_rows(1, 142, 0), 100)
        << "the stars stay hidden once the picture is revealed";
    EXPECT_GT(count_in_rows(0, 199, 85), 0)
        << "a star of speed 5 has picture pixels of its colour to wipe";
}

TEST_F(Picture, RowsTheRevealSmearsLongestAreNeverFlat) {
    // Each of the rows below the band fills the whole screen for two frames while the
    // reveal begins; none is one colour from edge to edge, which would flash.
    for (int y = 183; y <= 198; ++y) {
        std::set<uint8_t> colours;
        for (int x = 0; x < kWidth; ++x) colours.insert(at(x, y));
        EXPECT_GE(colours.size(), 8u) << "row " << y;
        std::array<int, 256> counts{};
        for (int x = 0; x < kWidth; ++x) ++counts[at(x, y)];
        EXPECT_LT(*std::max_element(counts.begin(), counts.end()), kWidth / 2) << "row " << y;
    }
}

TEST_F(Picture, PaletteIsDacLevelsWithBlackFirst) {
    ASSERT_EQ(picture_->palette.size(), 256u);
    EXPECT_EQ(colour(0), (Rgb{0, 0, 0}));
    bool full_level = false;
    for (const Rgb& entry : picture_->palette) {
        for (const uint8_t component : entry) {
            const uint8_t level = component >> 2;
            EXPECT_EQ(component, uint8_t(level << 2 | level >> 4))
                << "a level 0 to 63 written as the format says";
            full_level = full_level || level == 63;
        }
    }
    EXPECT_TRUE(full_level) << "the fade-in's 63 steps are all needed";
}

TEST_F(Picture, FontAndStarColoursStandOutOnBlack) {
    EXPECT_LT(brightness(colour(kFontOutline)), brightness(colour(kFontBody)));
    EXPECT_LT(brightness(colour(kFontBody)), brightness(colour(kFontHighlight)));
    EXPECT_GT(brightness(colour(kFontOutline)), 0.08)
        << "the outline parts the glyph from the black band";
    for (int speed = 1; speed <= 6; ++speed)
        EXPECT_GT(brightness(colour(80 + speed)), 0.6) << "the star of speed " << speed;
}

TEST_F(Picture, UsesNearlyItsWholePalette) {
    std::set<uint8_t> used(picture_->pixels.begin(), picture_->pixels.end());
    used.insert({kFontOutline, kFontBody, kFontHighlight});
    EXPECT_GE(used.size(), 240u);
}

// The showcase cycles ranges that the picture is drawn for: ranges that the picture
// uses, away from the font's and the star streaks' entries, whose colours run round
// without a seam where the last entry meets the first.
TEST_F(Picture, ShowcaseCyclesRangesDrawnForIt) {
    const auto table = image::showcase_options().cycle_table.value();
    ASSERT_FALSE(table.empty());
    for (const image::CycleEntry& entry : table) {
        ASSERT_FALSE(entry.down);
        ASSERT_EQ(entry.byte_count % 3, 0);
        ASSERT_EQ(entry.entry_offset % 3, 0);
        const int last = entry.entry_offset / 3;
        const int first = last - entry.byte_count / 3;
        SCOPED_TRACE("entries " + std::to_string(first) + " to " + std::to_string(last));

        int used = 0;
        int largest_step = 0;
        for (int i = first; i <= last; ++i) {
            EXPECT_TRUE(i != 0 && i != kFontOutline && i != kFontBody && i != kFontHighlight &&
                        (i < 81 || i > 86));
            used += count_in_rows(0, 199, uint8_t(i)) > 0;
            if (i > first)
                largest_step = std::max(largest_step, distance(colour(i - 1), colour(i)));
        }
        EXPECT_GE(2 * used, last - first + 1) << "the picture uses at least half of the range";
        EXPECT_LE(distance(colour(last), colour(first)), largest_step)
            << "the range wraps round without a seam";
    }
}

TEST(Font, IsShadedInItsFourColoursWithABlankLast) {
    const image::IndexedPng sheet =
        value_of(image::read_indexed_png(data_file("font.png"), 320, 116));
    std::set<std::vector<uint8_t>> shapes;
    for (int glyph = 0; glyph < 40; ++glyph) {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 32; ++x)
                pixels.push_back(
                    sheet.pixels[size_t((glyph / 10 * 29 + y) * 320 + glyph % 10 * 32 + x)]);
        const std::set<uint8_t> colours(pixels.begin(), pixels.end());
        if (glyph == 39) {
            EXPECT_EQ(colours, std::set<uint8_t>{0}) << "glyph 39 is the blank";
        } else {
            EXPECT_EQ(colours, (std::set<uint8_t>{0, kFontOutline, kFontBody, kFontHighlight}))
                << "glyph " << glyph;
        }
        shapes.insert(pixels);
    }
    EXPECT_EQ(shapes.size(), 40u) << "every glyph is drawn apart";
}

TEST(ScrollText, IsAWholeMessageThatStartsAfterTheRevealAndEndsClearOfItsStart) {
    const std::u32string charset =
        value_of(image::read_font_charset(data_file("font-charset.txt")));
    std::u32string text =
        value_of(image::decode_utf8(read_text(data_file("scroll-text.txt")), "scroll-text.txt"));
    ASSERT_EQ(text.back(), U'\n');
    text.pop_back();
    ASSERT_EQ(text.size(), 220u);
    for (const char32_t character : text) EXPECT_NE(charset.find(character), std::u32string::npos);

    // The reveal's step k fills screen rows 0 to 199 - k, one step every second frame
    // from the stored RowsRemaining 199 and Divider 2: it last writes the band's top row,
    // 152, in frame 94. The scroller fetches glyph n in frame 16n + 1 (FrameCounter 2).
    // The message's first glyph comes in the first fetch after that, not later.
    constexpr size_t kLastRevealFrameInBand = 2 * (199 - 152);
    const size_t message_start = text.find_first_not_of(U' ');
    EXPECT_GT(16 * message_start + 1, kLastRevealFrameInBand) << "the reveal covers its start";
    EXPECT_LE(16 * (message_start - 1) + 1, kLastRevealFrameInBand) << "it starts at once";

    // Ten blank glyphs fill the band: the message has left the screen when its first
    // letter comes round again, so the restart has no seam.
    const size_t message_end = text.find_last_not_of(U' ') + 1;
    EXPECT_GE(text.size() - message_end + message_start, 10u);
    EXPECT_EQ(text.substr(message_start, message_end - message_start).find(U"    "),
              std::u32string::npos)
        << "no gap inside the message";
}

// The length of the shortest text that, repeated, makes up the cells.
size_t repeat_length(const std::u32string& cells) {
    for (size_t length = 1; length <= cells.size(); ++length) {
        if (cells.size() % length != 0) continue;
        bool repeats = true;
        for (size_t i = length; i < cells.size() && repeats; ++i)
            repeats = cells[i] == cells[i % length];
        if (repeats) return length;
    }
    return cells.size();
}

TEST(ExitScreen, HasItsStructureWithCreditsAndTwoShortRepeatedTexts) {
    const std::vector<uint8_t> screen =
        value_of(image::read_exit_screen(data_file("exit-screen.txt")));
    const auto row_text = [&](size_t row, size_t cells) {
        std::u32string text;
        for (size_t column = 0; column < cells; ++column)
            text += charset::cp437_to_unicode(screen[(row * 80 + column) * 2]);
        return text;
    };
    EXPECT_NE(row_text(1, 80).find_first_not_of(U' '), std::u32string::npos)
        << "the credits row has text";
    for (const auto& [rows, cells] :
         {std::pair{std::array<size_t, 5>{4, 8, 12, 16, 20}, size_t{75}},
          std::pair{std::array<size_t, 5>{6, 10, 14, 18, 22}, size_t{77}}}) {
        const std::u32string first = row_text(rows[0], cells);
        EXPECT_LE(repeat_length(first), 25u) << "a short text, repeated whole, in row " << rows[0];
        EXPECT_LT(repeat_length(first), cells / 2);
        for (const size_t row : rows) EXPECT_EQ(row_text(row, cells), first) << "row " << row;
    }
    // The cursor blinks in the top-left cell through the hold. It covers scan lines 13
    // and 14 in the cell's foreground colour, which there is the white of a lower half
    // block: it never shows.
    const auto stored = image::embedded_image();
    EXPECT_EQ(stored[layout::kExitScreen], 0xDC);
    EXPECT_EQ(stored[layout::kExitScreen + 1], 0x0F);
}

TEST(StarRows, GiveAStarAtEveryAttemptSpreadOverTheRowsThatShowThem) {
    const image::IntroConfig config = value_of(image::read_intro_config(data_file("intro.json")));
    std::vector<int> in_reading_order;
    for (int attempt = 1; attempt <= 256; ++attempt) {
        const int offset = attempt * 121 % 256;
        if (offset < int(config.star_rows.size()))
            in_reading_order.push_back(config.star_rows[size_t(offset)]);
    }
    ASSERT_EQ(in_reading_order.size(), 65u);
    int below_the_picture = 0;
    for (size_t i = 0; i < in_reading_order.size(); ++i) {
        const int row = in_reading_order[i];
        EXPECT_TRUE(row >= 1 && row <= 167) << "byte " << i << " gives a star";
        below_the_picture += row >= 149;
        if (i > 0) {
            EXPECT_NE(row, in_reading_order[i - 1]) << "two stars in a row never share a row";
        }
    }
    // Only rows 149 to 167 are black once the picture is revealed.
    EXPECT_GE(3 * below_the_picture, 2 * 65 - 3);
    const std::set<int> rows(in_reading_order.begin(), in_reading_order.end());
    EXPECT_GE(rows.size(), 40u);
}

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "retrace-artwork-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// make_artwork is built beside retrace, in the build's tools/ folder.
fs::path generator() {
    return fs::path(RETRACE_BINARY).parent_path().parent_path() / "tools" / "make_artwork";
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

TEST(Generator, WritesTheCommittedAssetsByteForByte) {
    ASSERT_TRUE(fs::exists(generator())) << generator() << " is not built";
    TemporaryFolder folder;
    const fs::path out = folder.path() / "data";
    ASSERT_EQ(std::system((generator().string() + " " + out.string()).c_str()), 0);
    // data/ may hold more than the generator's files (the music has a source of its own).
    const std::set<std::string> written = names_in(out);
    EXPECT_EQ(written, (std::set<std::string>{"exit-screen.txt", "font-charset.txt", "font.png",
                                              "intro.json", "picture.png", "scroll-text.txt",
                                              "sound-menu.txt"}));
    for (const std::string& name : written)
        EXPECT_TRUE(read_text(out / name) == read_text(fs::path(RETRACE_DATA_DIR) / name))
            << name << " differs";
}

TEST(Generator, AnUnwritableFolderIsRefused) {
    ASSERT_TRUE(fs::exists(generator())) << generator() << " is not built";
    TemporaryFolder folder;
    const fs::path file = folder.path() / "a-file";
    std::ofstream(file) << "x";
    const fs::path messages = folder.path() / "messages";
    const int status = std::system(
        (generator().string() + " " + file.string() + " 2>" + messages.string()).c_str());
    EXPECT_NE(status, 0);
    EXPECT_EQ(read_text(messages).rfind("make_artwork: ", 0), 0u) << read_text(messages);
    EXPECT_EQ(read_text(file), "x");
}

}  // namespace
}  // namespace retrace
