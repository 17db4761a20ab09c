#include <gtest/gtest.h>

#include <vector>

#include "image/embedded_image.h"
#include "image/exit_screen_asset.h"
#include "image/image.h"
#include "image/image_bytes.h"
#include "image/scroll_text_asset.h"
#include "image/utf8_text.h"
#include "model/image_layout.h"
#include "tests/image/fixtures.h"
#include "tests/refusal_checks.h"

namespace retrace::image {
namespace {

using testing::contains;
using testing_support::value_of;

std::vector<uint8_t> stored_image() {
    const auto embedded = embedded_image();
    return {embedded.begin(), embedded.end()};
}

std::u32string data_charset() {
    return value_of(read_font_charset(std::string(RETRACE_DATA_DIR) + "/font-charset.txt"));
}

TEST(DescribeImage, TellsTheStoredConfigurationAndState) {
    const std::string text = describe_image(embedded_image(), data_charset());
    EXPECT_TRUE(contains(text, "SoundIrq (0041h): 0, off"));
    EXPECT_TRUE(contains(
        text,
        "EffectFlags (024Ah): BAh, PICTURE_REVEAL PALETTE_CYCLE SCROLLER FADE_IN SOUND_POLL\n"));
    EXPECT_TRUE(contains(text, "ExitOptions (024Bh): 03h, plain copy, timed hold"));
    EXPECT_TRUE(
        contains(text,
                 "PictureSegment (0110h): 0AF9h, FontSegment 01E9h, SoundDriverSegment FEFEh, "
                 "SoundDriverArgument FFFFh"));
    EXPECT_TRUE(contains(
        text,
        "RevealState (0120h): Divider 2, SourceOffset F780h (picture row 198), RowsRemaining 199"));
    EXPECT_TRUE(contains(text, "ScrollerState (0128h): FrameCounter 2, GlyphOffset 0000h"));
    EXPECT_TRUE(contains(text, "TextPosition 220"));
    EXPECT_TRUE(contains(text, "FadeInState (0130h): Divider 1, StepCount 0"));
    EXPECT_TRUE(contains(text, "FadeOutState (0134h): Divider 2, StepCount 0"));
    EXPECT_TRUE(contains(text, "RowSource 0000h, SpawnAllowed 1, SpawnCountdown 1, NextSpeed 6"));
    EXPECT_TRUE(contains(text, "StarSlots (0150h): none in use"));
    EXPECT_TRUE(
        contains(text,
                 "CycleTable (01C0h): 1 entry\n  0: ByteCount 0, EntryOffset 0, CYCLE_DOWN clear: "
                 "entry 0 alone: no change"));
    EXPECT_TRUE(contains(text, "CurrentPalette (0807h): every entry (30, 0, 0)"));
    EXPECT_TRUE(contains(text, "Check: valid intro image"));

    // The scroller text through the charset, and the credits row, read back from the image.
    std::u32string scroll = value_of(
        decode_utf8(value_of(read_input_file(std::string(RETRACE_DATA_DIR) + "/scroll-text.txt",
                                             kScrollTextFile)),
                    ""));
    if (scroll.back() == U'\n') scroll.pop_back();
    EXPECT_TRUE(contains(text, "ScrollText (1DA8h): \"" + encode_utf8(scroll) + "\""));
    std::u32string credits = split_lines(value_of(
        decode_utf8(value_of(read_input_file(std::string(RETRACE_DATA_DIR) + "/exit-screen.txt",
                                             kExitScreenFile)),
                    "")))[1];
    while (credits.back() == U' ') credits.pop_back();
    EXPECT_TRUE(contains(text, "Credits row (0EA7h): \"" + encode_utf8(credits) + "\""));
}

TEST(DescribeImage, WithoutCharsetShowsGlyphIndices) {
    const std::vector<uint8_t> image = stored_image();
    const std::string text = describe_image(image);
    std::string first = "ScrollText (1DA8h): glyph indices\n ";
    for (int i = 0; i < 20; ++i) first += " " + std::to_string(image[layout::kScrollText + i]);
    EXPECT_TRUE(contains(text, first + "\n"));
}

TEST(DescribeImage, TellsOtherConfigurationsInWords) {
    std::vector<uint8_t> image = stored_image();
    image[layout::kSoundIrq] = 7;
    image[layout::kEffectFlags] = 0x01;
    image[layout::kExitOptions] = 0x00;
    write_word(image, layout::kStarSlots + 4 * 3, 112 * 320 + 6);
    image[layout::kStarSlots + 4 * 3 + 2] = 6;
    write_word(image, layout::kCycleTable, 9);
    write_word(image, layout::kCycleTable + 2, 30);
    write_word(image, layout::kCycleTable + 4, 0x8006);
    write_word(image, layout::kCycleTable + 6, 300);
    write_word(image, layout::kCycleTable + 8, 0xFFFF);
    image[layout::kCurrentPalette + 3] = 1;

    const std::string text = describe_image(image);
    EXPECT_TRUE(contains(text, "SoundIrq (0041h): 7, offered"));
    EXPECT_TRUE(contains(text, "EffectFlags (024Ah): 01h, STAR_STREAKS\n"));
    EXPECT_TRUE(contains(text, "ExitOptions (024Bh): 00h, scroll-in, hold until Space"));
    EXPECT_TRUE(
        contains(text, "StarSlots (0150h): 1 in use\n  slot 4: row 112, column 6, speed 6"));
    EXPECT_TRUE(contains(text, "2 entries"));
    EXPECT_TRUE(contains(text, "entries 7-10 rotate up"));
    EXPECT_TRUE(contains(text, "entries 100-102 rotate down"));
    EXPECT_TRUE(contains(text, "CurrentPalette (0807h): varied"));
}

TEST(DescribeImage, EndsWithTheProblemOfABrokenImage) {
    std::vector<uint8_t> image = stored_image();
    image[layout::kScrollText + 3] = 200;
    const std::string text = describe_image(image, data_charset());
    EXPECT_TRUE(contains(
        text, "Problem: ScrollText[3] at 1DABh is 200; allowed: a glyph index from 0 to 39\n"));
    EXPECT_TRUE(contains(text, "[200]"));
    EXPECT_FALSE(contains(text, "Check: valid"));
}

TEST(DescribeImage, SurvivesAnyBytes) {
    const std::vector<uint8_t> ones(layout::kSize, 0xFF);
    EXPECT_TRUE(contains(describe_image(ones, data_charset()), "Problem: "));
    EXPECT_TRUE(contains(describe_image(std::vector<uint8_t>(10)), "not an intro image: 10 bytes"));
}

}  // namespace
}  // namespace retrace::image
