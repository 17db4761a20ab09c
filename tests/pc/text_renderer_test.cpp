#include "pc/vga/text_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace retrace::pc {
namespace {

// Characters of the test font.
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kRuler = 0x01;      // line y is the number y + 1: shows which line is drawn
constexpr uint8_t kRowMarker = 0x40;  // 40h + r marks text row r: every line is its code
constexpr uint8_t kFullBlock = 0xDB;  // every pixel
constexpr uint8_t kEdges = 0x81;      // every other character: the first and eighth pixel

TextFont test_font() {
    TextFont font{};
    for (unsigned code = 0; code < 256; ++code) {
        for (unsigned y = 0; y < 16; ++y) {
            uint8_t line = kEdges;
            if (code == 0x00 || code == kBlank) line = 0x00;
            if (code == kRuler) line = static_cast<uint8_t>(y + 1);
            if (code >= kRowMarker && code < kRowMarker + 26) line = static_cast<uint8_t>(code);
            if (code == kFullBlock) line = 0xFF;
            font.rows[code * 16 + y] = line;
        }
    }
    return font;
}

class TextRendererTest : public ::testing::Test {
protected:
    TextRendererTest() : cells_(4000, 0), rgb_(kTextScreenRgbBytes) {
        screen_.cells = cells_;
        for (int i = 0; i < 16; ++i) {
            screen_.colours[i] = {static_cast<uint8_t>(i * 16 + 1),
                                  static_cast<uint8_t>(200 - i * 7),
                                  static_cast<uint8_t>(i * 3 + 50)};
        }
    }

    void put(int row, int column, uint8_t code, uint8_t attribute) {
        cells_[(row * 80 + column) * 2] = code;
        cells_[(row * 80 + column) * 2 + 1] = attribute;
    }

    void render() { render_text_screen(screen_, font_, rgb_); }

    Rgb pixel(int x, int y) const {
        const size_t at = (static_cast<size_t>(y) * kTextScreenWidth + x) * 3;
        return {rgb_[at], rgb_[at + 1], rgb_[at + 2]};
    }
    Rgb cell_pixel(int column, int x, int y) const { return pixel(column * 9 + x, y); }
    Rgb colour(int index) const { return screen_.colours[index]; }

    // The 8 glyph pixels of a cell's line as a byte, bit 7 leftmost: set where the
    // pixel has the given colour.
    uint8_t line_bits(int column, int y, Rgb foreground) const {
        uint8_t bits = 0;
        for (int x = 0; x < 8; ++x) {
            if (cell_pixel(column, x, y) == foreground) bits |= 0x80 >> x;
        }
        return bits;
    }

    // Whether all 9 pixels of a cell's line have the colour.
    bool line_is(int column, int y, Rgb expected) const {
        for (int x = 0; x < 9; ++x) {
            if (!(cell_pixel(column, x, y) == expected)) return false;
        }
        return true;
    }

    std::vector<uint8_t> cells_;
    std::vector<uint8_t> rgb_;
    TextFont font_ = test_font();
    TextScreen screen_{};
};

TEST_F(TextRendererTest, AttributeChoosesForegroundAndBackground) {
    screen_.cursor_phase_on = false;
    for (uint8_t attribute : {0x07, 0x1E, 0x4F, 0x70, 0xF4}) {
        SCOPED_TRACE(int{attribute});
        put(3, 5, 'x', attribute);
        render();
        const Rgb foreground = colour(attribute & 0x0F);
        const Rgb background = colour(attribute >> 4 & 0x07);  // bit 7 is blink, not bright
        for (int y = 48; y < 64; ++y) {
            EXPECT_EQ(cell_pixel(5, 0, y), foreground);
            EXPECT_EQ(cell_pixel(5, 1, y), background);
            EXPECT_EQ(cell_pixel(5, 7, y), foreground);
            EXPECT_EQ(cell_pixel(5, 8, y), background);
        }
        EXPECT_TRUE(line_is(4, 48, colour(0)));
        EXPECT_TRUE(line_is(6, 48, colour(0)));
    }
}

TEST_F(TextRendererTest, BlinkOffPhaseHidesOnlyBlinkingCharacters) {
    screen_.cursor_phase_on = false;
    put(2, 2, kFullBlock, 0x9E);  // blinking yellow on blue
    put(2, 3, kFullBlock, 0x1E);
    for (bool phase : {true, false}) {
        SCOPED_TRACE(phase);
        screen_.blink_phase_on = phase;
        render();
        for (int y = 32; y < 48; ++y) {
            EXPECT_TRUE(line_is(2, y, phase ? colour(0x0E) : colour(0x01))) << y;
            EXPECT_TRUE(line_is(3, y, colour(0x0E))) << y;
        }
    }
}

struct CursorCase {
    uint8_t start, end;
    bool phase_on;
    std::vector<int> lines;  // the cell's scan lines that show the cursor
};

TEST_F(TextRendererTest, CursorCoversItsScanLinesInTheForegroundWhenItsPhaseIsOn) {
    const std::vector<CursorCase> cases = {
        {13, 14, true, {13, 14}},  // the mode 03h underline
        {13, 14, false, {}},
        {0, 15, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {14, 13, true, {}},  // start past end: no cursor
    };
    put(4, 10, kBlank, 0x1C);
    put(4, 11, kBlank, 0x1C);
    screen_.cursor_row = 4;
    screen_.cursor_column = 10;
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.start} << ".." << int{c.end} << " " << c.phase_on);
        screen_.cursor_start = c.start;
        screen_.cursor_end = c.end;
        screen_.cursor_phase_on = c.phase_on;
        render();
        for (int line = 0; line < 16; ++line) {
            const bool cursor = std::find(c.lines.begin(), c.lines.end(), line) != c.lines.end();
            EXPECT_TRUE(line_is(10, 64 + line, cursor ? colour(0x0C) : colour(0x01))) << line;
            EXPECT_TRUE(line_is(11, 64 + line, colour(0x01))) << line;
        }
    }
}

TEST_F(TextRendererTest, NinthColumnRepeatsTheEighthOnlyForLineGraphics) {
    const std::vector<std::pair<uint8_t, bool>> cases = {
        {0x41, false}, {0xBF, false}, {0xC0, true},  {0xC4, true},
        {0xDA, true},  {0xDF, true},  {0xE0, false}, {0xFF, false},
    };
    screen_.cursor_phase_on = false;
    for (const auto& [code, repeats] : cases) {
        SCOPED_TRACE(int{code});
        put(0, 0, code, 0x1F);
        render();
        for (int y = 0; y < 16; ++y) {
            EXPECT_EQ(cell_pixel(0, 7, y), colour(0x0F));
            EXPECT_EQ(cell_pixel(0, 8, y), repeats ? colour(0x0F) : colour(0x01));
        }
    }
}

struct PresetCase {
    uint8_t preset;
    int row0_line0_y;  // where the top row's first glyph line would land; < 0: above the screen
};

// Row r holds its marker in column 0, the ruler in column 1 and a full block in column
// 2; the cursor stands in row 0, column 3. Every scan line of the screen is checked
// against the place the top row's first line moves to.
TEST_F(TextRendererTest, PresetRowScanMovesTheTextAndPadsTheTopRowWithBackground) {
    const std::vector<PresetCase> cases = {
        {0x00, 0},  {0x01, -1}, {0x05, -5}, {0x0F, -15}, {0x10, 16},
        {0x11, 15}, {0x18, 8},  {0x1F, 1},  {0x31, 15},  // bits 5-7 are not the preset
    };
    const uint8_t top_attribute = 0x1F;  // white on blue
    const uint8_t attribute = 0x07;
    for (int row = 0; row < 25; ++row) {
        const uint8_t a = row == 0 ? top_attribute : attribute;
        put(row, 0, static_cast<uint8_t>(kRowMarker + row), a);
        put(row, 1, kRuler, a);
        put(row, 2, kFullBlock, a);
    }
    put(0, 3, kBlank, top_attribute);
    screen_.cursor_column = 3;
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "preset " << int{c.preset});
        screen_.preset_row_scan = c.preset;
        render();
        for (int y = 0; y < 400; ++y) {
            SCOPED_TRACE(testing::Message() << "scan line " << y);
            const int offset = y - c.row0_line0_y;
            if (offset < 0) {  // the top row's lines before its glyph: background
                for (int column = 0; column < 4; ++column) {
                    ASSERT_TRUE(line_is(column, y, colour(1)));
                }
                continue;
            }
            const int row = offset / 16;
            const int line = offset % 16;
            if (row == 25) {  // text memory past the screen is not given: black
                ASSERT_TRUE(line_is(0, y, colour(0)));
                ASSERT_TRUE(line_is(1, y, colour(0)));
                continue;
            }
            const Rgb foreground = colour(row == 0 ? 0x0F : 0x07);
            ASSERT_EQ(line_bits(0, y, foreground), kRowMarker + row);
            ASSERT_EQ(line_bits(1, y, foreground), line + 1);
            ASSERT_TRUE(line_is(2, y, foreground));
            const bool cursor = row == 0 && (line == 13 || line == 14);
            ASSERT_TRUE(line_is(3, y, cursor ? colour(0x0F) : colour(row == 0 ? 0x01 : 0x00)));
        }
    }
}

TEST_F(TextRendererTest, ShortOutputGetsOnlyWholeLines) {
    put(0, 0, kFullBlock, 0x0F);
    const size_t line_bytes = kTextScreenWidth * 3;
    rgb_.assign(3 * line_bytes + 100, 0xAA);
    render_text_screen(screen_, font_, std::span<uint8_t>(rgb_).first(3 * line_bytes + 50));
    EXPECT_TRUE(line_is(0, 2, colour(0x0F)));
    for (size_t at = 3 * line_bytes; at < rgb_.size(); ++at) ASSERT_EQ(rgb_[at], 0xAA) << at;
}

TEST(TextBlinkPhases, CursorEvery8RefreshesCharactersEvery16) {
    const std::vector<std::pair<uint64_t, std::pair<bool, bool>>> cases = {
        {0, {true, true}},
        {7, {true, true}},
        {8, {false, true}},
        {15, {false, true}},
        {16, {true, false}},
        {24, {false, false}},
        {31, {false, false}},
        {32, {true, true}},
        {1'000'000'008,
         {false, true}},  // the 125,000,001st cursor phase, the 62,500,000th blink phase
    };
    for (const auto& [refresh, phases] : cases) {
        EXPECT_EQ(cursor_phase_on(refresh), phases.first) << refresh;
        EXPECT_EQ(blink_phase_on(refresh), phases.second) << refresh;
    }
}

}  // namespace
}  // namespace retrace::pc
