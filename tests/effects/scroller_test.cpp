#include "effects/scroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effects_fixture.h"

namespace retrace::testing {
namespace {

constexpr uint16_t kRowBytes = kFramebufferRowBytes;
constexpr uint16_t kBandBottomRow = kScrollBandTopRow + kScrollBandRows - 1;  // 180
constexpr int kTextLength = layout::kScrollTextLength;

constexpr uint8_t text_index(int position) { return static_cast<uint8_t>((position * 7 + 3) % 40); }

// Forwards to conventional memory and records every byte written to the framebuffer, in
// the order written; a block copy is recorded byte by byte, lowest offset first, as
// REP MOVSB writes it.
class FramebufferWriteLog final : public Memory {
public:
    struct Write {
        uint16_t offset;
        uint8_t value;
    };

    explicit FramebufferWriteLog(Memory& memory) : memory_(memory) {}

    uint8_t read8(uint16_t segment, uint16_t offset) override {
        return memory_.peek8(segment, offset);
    }
    void write8(uint16_t segment, uint16_t offset, uint8_t value) override {
        if (segment == kFramebufferSegment) writes.push_back({offset, value});
        memory_.poke8(segment, offset, value);
    }
    uint16_t peek16(uint16_t segment, uint16_t offset) override {
        return memory_.peek16(segment, offset);
    }
    void poke16(uint16_t segment, uint16_t offset, uint16_t value) override {
        poke8(segment, offset, static_cast<uint8_t>(value));
        poke8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
    }
    void copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment, uint16_t from_offset,
              uint16_t count) override {
        for (uint16_t i = 0; i < count; ++i) {
            poke8(to_segment, static_cast<uint16_t>(to_offset + i),
                  peek8(from_segment, static_cast<uint16_t>(from_offset + i)));
        }
    }
    void fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) override {
        for (uint16_t i = 0; i < count; ++i)
            poke8(segment, static_cast<uint16_t>(offset + i), value);
    }
    void fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) override {
        for (uint16_t i = 0; i < count; ++i)
            poke16(segment, static_cast<uint16_t>(offset + 2 * i), value);
    }

    std::vector<Write> writes;

private:
    Memory& memory_;
};

class ScrollerTest : public EffectsTest {
protected:
    ScrollerTest() {
        // Font bytes from a small generator, so a column drawn from the wrong place or in
        // the wrong order does not match by chance.
        uint32_t seed = 12345;
        for (uint32_t i = 0; i < layout::kScrollFontSize; ++i) {
            seed = seed * 1103515245 + 12345;
            memory.poke8(segments.font, static_cast<uint16_t>(i), static_cast<uint8_t>(seed >> 16));
        }
        for (int position = 0; position < kTextLength; ++position) {
            set_image8(static_cast<uint16_t>(layout::kScrollText + position), text_index(position));
        }
    }

    ScrollerState state() { return ScrollerState::load(memory, segments.image); }
    void step() { scroller_step(memory, segments); }

    uint8_t font_byte(uint32_t offset) {
        return memory.peek8(segments.font, static_cast<uint16_t>(offset));
    }
    // Row r of glyph column `column` of the glyph fetched for frame `frame` (from 1),
    // with the stored text repeating every 220 glyphs, 16 frames each.
    uint8_t glyph_pixel_drawn(int frame, int column_in_pair, int row) {
        const int glyph = text_index(((frame - 1) / 16) % kTextLength);
        const int column = ((frame - 1) % 16) * 2 + column_in_pair;
        return font_byte(glyph * kGlyphBytes + column * kScrollBandRows + row);
    }
};

// After frame F, band column x holds the glyph column drawn in frame F - (319 - x) / 2
// (column 318 for even x, 319 for odd x), or the black it started with when that frame
// is before the first. Checked over a whole pass of the text and into the next, this
// covers the fetch in frames 1, 17, ..., the restart at frame 3,521 with no gap, and the
// two-pixel shift of every glyph column until it leaves at the left edge.
TEST_F(ScrollerTest, BandShowsTheTextGlyphColumnByGlyphColumn) {
    for (int frame = 1; frame <= 3600; ++frame) {
        step();
        for (uint16_t row = 0; row < kScrollBandRows; ++row) {
            for (uint16_t x = 0; x < kRowBytes; ++x) {
                const int drawn_in = frame - (319 - x) / 2;
                const uint8_t expected =
                    drawn_in >= 1 ? glyph_pixel_drawn(drawn_in, x & 1, row) : 0;
                ASSERT_EQ(pixel(kScrollBandTopRow + row, x), expected)
                    << "frame " << frame << ", band row " << row << ", column " << x;
            }
        }
        ASSERT_EQ(image8(layout::kEffectFlags), layout::kStoredEffectFlags);
    }
}

// The state as it stands after a frame: the fetch reloads the counter with 32 and
// advances past the end mark within the same frame.
TEST_F(ScrollerTest, StateAfterFetchesAndTheRestart) {
    struct Expected {
        int frame;
        uint8_t frame_counter;
        uint16_t glyph_offset;
        uint16_t text_position;
    };
    const auto glyph = [](int position) { return text_index(position) * kGlyphBytes; };
    const Expected table[] = {
        {1, 32, static_cast<uint16_t>(glyph(0) + 58), 1},
        {2, 30, static_cast<uint16_t>(glyph(0) + 116), 1},
        {16, 2, static_cast<uint16_t>(glyph(0) + kGlyphBytes), 1},
        {17, 32, static_cast<uint16_t>(glyph(1) + 58), 2},
        {3520, 2, static_cast<uint16_t>(glyph(219) + kGlyphBytes), 220},
        {3521, 32, static_cast<uint16_t>(glyph(0) + 58), 1},
    };
    int frame = 0;
    for (const Expected& e : table) {
        while (frame < e.frame) {
            step();
            ++frame;
        }
        const ScrollerState s = state();
        EXPECT_EQ(s.frame_counter, e.frame_counter) << "frame " << frame;
        EXPECT_EQ(s.glyph_offset, e.glyph_offset) << "frame " << frame;
        EXPECT_EQ(s.text_position, e.text_position) << "frame " << frame;
    }
}

// The shift is one linear move of the band's 9,280 bytes two places down: columns 0 and 1
// of each row pass into columns 318 and 319 of the row above, row 181 is read for row
// 180 but not written, row 151 is untouched, and the glyph columns then cover 318 and 319.
TEST_F(ScrollerTest, ShiftMovesTheBandAsOneLinearBlock) {
    for (uint32_t offset = 0; offset < 0x10000; ++offset) {
        memory.poke8(kFramebufferSegment, static_cast<uint16_t>(offset),
                     static_cast<uint8_t>(offset * 13 + offset / 256 + 5));
    }
    const std::vector<uint8_t> before(framebuffer_window().begin(), framebuffer_window().end());
    const auto old_pixel = [&](int row, int column) { return before[row * kRowBytes + column]; };
    constexpr uint16_t kGlyphOffset = 7 * kGlyphBytes + 10 * kScrollBandRows;
    ScrollerState{.frame_counter = 6, .glyph_offset = kGlyphOffset, .text_position = 0}.store(
        memory, segments.image);

    FramebufferWriteLog log(memory);
    scroller_step(log, segments);

    for (const auto& write : log.writes) {
        ASSERT_GE(write.offset, framebuffer_offset(kScrollBandTopRow, 0));
        ASSERT_LE(write.offset, framebuffer_offset(kBandBottomRow, kRowBytes - 1));
    }
    for (int row = kScrollBandTopRow; row <= kBandBottomRow; ++row) {
        for (int column = 318; column < 320; ++column) {
            const uint16_t offset =
                framebuffer_offset(static_cast<uint16_t>(row), static_cast<uint16_t>(column));
            const auto first = std::find_if(log.writes.begin(), log.writes.end(),
                                            [&](const auto& w) { return w.offset == offset; });
            ASSERT_NE(first, log.writes.end());
            EXPECT_EQ(first->value, old_pixel(row + 1, column - 318)) << "row " << row;
        }
    }

    const auto after = framebuffer_window();
    for (int row = 0; row < kFramebufferRows; ++row) {
        for (int column = 0; column < kRowBytes; ++column) {
            const bool in_band = row >= kScrollBandTopRow && row <= kBandBottomRow;
            uint8_t expected = old_pixel(row, column);
            if (in_band && column < 318) expected = old_pixel(row, column + 2);
            if (in_band && column >= 318) {
                expected = font_byte(kGlyphOffset + (column - 318) * kScrollBandRows +
                                     (row - kScrollBandTopRow));
            }
            ASSERT_EQ(after[row * kRowBytes + column], expected)
                << "row " << row << ", column " << column;
        }
    }
    EXPECT_EQ(state().glyph_offset, kGlyphOffset + 58);
    EXPECT_EQ(state().frame_counter, 4);
}

}  // namespace
}  // namespace retrace::testing
