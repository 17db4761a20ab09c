#include "pc/vga/text_renderer.h"

#include <algorithm>
#include <cstring>

namespace retrace::pc {
namespace {

constexpr int kColumns = 80;
constexpr int kCellWidth = 9;
constexpr int kCellBytes = 2;
constexpr uint8_t kMaxScanLine = 15;
constexpr uint8_t kRowScanBits = 0x1F;  // the counter and the cursor registers are 5 bits

constexpr uint8_t kForegroundMask = 0x0F;
constexpr int kBackgroundShift = 4;
constexpr uint8_t kBackgroundMask = 0x07;
constexpr uint8_t kBlinkBit = 0x80;

constexpr uint8_t kLineGraphicsFirst = 0xC0;
constexpr uint8_t kLineGraphicsLast = 0xDF;

constexpr uint16_t kWholeCell = 0x1FF;
constexpr int kCellLineBytes = kCellWidth * 3;
constexpr size_t kLineBytes = size_t{kTextScreenWidth} * 3;

// Every glyph line as its 9 pixels, bit 8 leftmost, ninth column already decided.
using CellLines = std::array<uint16_t, 256 * kGlyphHeight>;

CellLines cell_lines(const TextFont& font) {
    CellLines lines{};
    for (unsigned code = 0; code < 256; ++code) {
        const bool line_graphics = code >= kLineGraphicsFirst && code <= kLineGraphicsLast;
        for (unsigned y = 0; y < kGlyphHeight; ++y) {
            const uint8_t glyph = font.rows[code * kGlyphHeight + y];
            lines[code * kGlyphHeight + y] =
                static_cast<uint16_t>(glyph << 1 | (line_graphics ? glyph & 1 : 0));
        }
    }
    return lines;
}

// A cell line's 27 bytes in four 64-bit words, the last five bytes unused.
struct CellWords {
    std::array<uint64_t, 4> words;
};

CellWords to_words(const std::array<uint8_t, 32>& bytes) {
    CellWords cell;
    std::memcpy(cell.words.data(), bytes.data(), bytes.size());
    return cell;
}

// For each 9-pixel pattern, its line's bytes as all-ones where a pixel is foreground:
// a cell line is then background ^ (difference & mask), eight bytes at a time.
std::array<CellWords, 1 << kCellWidth> pixel_masks() {
    std::array<CellWords, 1 << kCellWidth> masks;
    for (unsigned pattern = 0; pattern < masks.size(); ++pattern) {
        std::array<uint8_t, 32> bytes{};
        for (int x = 0; x < kCellWidth; ++x) {
            const uint8_t mask = (pattern >> (kCellWidth - 1 - x)) & 1 ? 0xFF : 0x00;
            for (int channel = 0; channel < 3; ++channel) bytes[x * 3 + channel] = mask;
        }
        masks[pattern] = to_words(bytes);
    }
    return masks;
}

const std::array<CellWords, 1 << kCellWidth> kPixelMasks = pixel_masks();

CellWords repeated(Rgb colour) {
    std::array<uint8_t, 32> bytes{};
    for (int x = 0; x < kCellWidth; ++x) {
        bytes[x * 3] = colour.r;
        bytes[x * 3 + 1] = colour.g;
        bytes[x * 3 + 2] = colour.b;
    }
    return to_words(bytes);
}

// What one text row's cells need on each of its scan lines.
struct RowCell {
    CellWords background;
    CellWords difference;  // foreground ^ background
    const uint16_t* glyph_lines;
    bool hidden;  // blinking, in the blink phase's off half
};

using ColourWords = std::array<CellWords, 16>;

void fetch_row(const TextScreen& screen, const CellLines& lines, const ColourWords& colours,
               int row, std::array<RowCell, kColumns>& cells) {
    for (int column = 0; column < kColumns; ++column) {
        const size_t at = (static_cast<size_t>(row) * kColumns + column) * kCellBytes;
        const bool present = at + 1 < screen.cells.size();
        const uint8_t code = present ? screen.cells[at] : 0;
        const uint8_t attribute = present ? screen.cells[at + 1] : 0;
        RowCell& cell = cells[column];
        cell.background = colours[(attribute >> kBackgroundShift) & kBackgroundMask];
        const CellWords& foreground = colours[attribute & kForegroundMask];
        for (size_t i = 0; i < cell.difference.words.size(); ++i) {
            cell.difference.words[i] = foreground.words[i] ^ cell.background.words[i];
        }
        cell.glyph_lines = &lines[code * kGlyphHeight];
        cell.hidden = (attribute & kBlinkBit) != 0 && !screen.blink_phase_on;
    }
}

// Writes all four words; the five bytes past the cell belong to the next cell or to
// the line buffer's slack and are overwritten or dropped.
void put_cell_line(uint8_t* out, const RowCell& cell, uint16_t pixels) {
    const CellWords& mask = kPixelMasks[pixels];
    for (size_t i = 0; i < 4; ++i) {
        const uint64_t word = cell.background.words[i] ^ (cell.difference.words[i] & mask.words[i]);
        std::memcpy(out + i * 8, &word, 8);
    }
}

}  // namespace

void render_text_screen(const TextScreen& screen, const TextFont& font, std::span<uint8_t> rgb) {
    const CellLines lines = cell_lines(font);
    ColourWords colours;
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = repeated(screen.colours[i]);
    const int shown_lines =
        static_cast<int>(std::min<size_t>(kTextScreenHeight, rgb.size() / kLineBytes));
    const uint8_t cursor_start = screen.cursor_start & kRowScanBits;
    const uint8_t cursor_end = screen.cursor_end & kRowScanBits;

    std::array<RowCell, kColumns> cells;
    std::array<uint8_t, kLineBytes + sizeof(CellWords) - kCellLineBytes> line;
    int row = 0;
    fetch_row(screen, lines, colours, row, cells);
    uint8_t row_scan = screen.preset_row_scan & kRowScanBits;
    for (int y = 0; y < shown_lines; ++y) {
        const bool cursor_line = screen.cursor_phase_on && row == screen.cursor_row &&
                                 row_scan >= cursor_start && row_scan <= cursor_end;
        uint8_t* out = line.data();
        for (int column = 0; column < kColumns; ++column, out += kCellLineBytes) {
            const RowCell& cell = cells[column];
            uint16_t pixels =
                row_scan < kGlyphHeight && !cell.hidden ? cell.glyph_lines[row_scan] : 0;
            if (cursor_line && column == screen.cursor_column) pixels = kWholeCell;
            put_cell_line(out, cell, pixels);
        }
        std::memcpy(rgb.data() + static_cast<size_t>(y) * kLineBytes, line.data(), kLineBytes);
        if (row_scan == kMaxScanLine) {
            row_scan = 0;
            fetch_row(screen, lines, colours, ++row, cells);
        } else {
            row_scan = (row_scan + 1) & kRowScanBits;
        }
    }
}

bool cursor_phase_on(uint64_t refresh) { return (refresh / 8) % 2 == 0; }

bool blink_phase_on(uint64_t refresh) { return (refresh / 16) % 2 == 0; }

}  // namespace retrace::pc
