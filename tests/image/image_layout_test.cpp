#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "image/embedded_image.h"
#include "image/image.h"
#include "image/image_bytes.h"
#include "model/image_layout.h"

namespace retrace::image {
namespace {

TEST(ImageLayout, RegionsAddUpToTheWholeImage) {
    struct Region {
        uint32_t start;
        uint32_t size;
    };
    const std::array<Region, 13> regions = {{
        {layout::kRunnerBytes, layout::kRunnerBytesSize},
        {layout::kSoundIrq, 1},
        {layout::kMenuText, layout::kMenuTextSize},
        {layout::kMenuText + layout::kMenuTextSize,
         layout::kRunnerAreaEnd - (layout::kMenuText + layout::kMenuTextSize)},
        {layout::kCurrentPalette, layout::kPaletteSize},
        {layout::kTargetPalette, layout::kPaletteSize},
        {layout::kExitScreen, layout::kExitScreenSize},
        {0x1DA7, 1},
        {layout::kScrollText, layout::kScrollTextLength},
        {layout::kScrollTextEndMark, 1},
        {0x1E85, 11},
        {layout::kScrollFont, layout::kScrollFontSize},
        {layout::kPicture, layout::kPictureSize},
    }};
    uint32_t next = 0;
    for (const Region& region : regions) {
        EXPECT_EQ(region.start, next);
        next = region.start + region.size;
    }
    EXPECT_EQ(next, 108944u);
    EXPECT_EQ(layout::kPicture + layout::kPictureSize - 1, layout::kSize - 1);
    EXPECT_EQ(embedded_image().size(), 108944u);
}

TEST(ImageLayout, StoredImageHoldsTheStoredState) {
    const auto image = embedded_image();
    EXPECT_EQ(image[layout::kSoundIrq], 0);
    EXPECT_EQ(image[layout::kEffectFlags], 0xBA);
    EXPECT_EQ(image[layout::kExitOptions], 0x03);

    EXPECT_EQ(read_word(image, layout::kPictureSegment), 0x0AF9);
    EXPECT_EQ(read_word(image, layout::kFontSegment), 0x01E9);
    EXPECT_EQ(read_word(image, layout::kSoundDriverSegment), 0xFEFE);
    EXPECT_EQ(read_word(image, layout::kSoundDriverArgument), 0xFFFF);

    EXPECT_EQ(image[layout::kRevealDivider], 2);
    EXPECT_EQ(read_word(image, layout::kRevealSourceOffset), 0xF780);
    EXPECT_EQ(image[layout::kRevealRowsRemaining], 0xC7);

    EXPECT_EQ(image[layout::kScrollerFrameCounter], 2);
    EXPECT_EQ(read_word(image, layout::kScrollerGlyphOffset), 0);
    EXPECT_EQ(read_word(image, layout::kScrollerTextPosition), 220);

    EXPECT_EQ(image[layout::kFadeInState + layout::kFadeDivider], 1);
    EXPECT_EQ(image[layout::kFadeInState + layout::kFadeStepCount], 0);
    EXPECT_EQ(image[layout::kFadeOutState + layout::kFadeDivider], 2);
    EXPECT_EQ(image[layout::kFadeOutState + layout::kFadeStepCount], 0);

    EXPECT_EQ(read_word(image, layout::kStarRowSource), 0);
    EXPECT_EQ(image[layout::kStarSpawnAllowed], 1);
    EXPECT_EQ(image[layout::kStarSpawnCountdown], 1);
    EXPECT_EQ(image[layout::kStarNextSpeed], 6);
    const auto slots =
        image.subspan(layout::kStarSlots, layout::kStarSlotCount * layout::kStarSlotSize);
    EXPECT_TRUE(std::all_of(slots.begin(), slots.end(), [](uint8_t b) { return b == 0; }));

    // One entry that changes nothing, the end mark, then 62 bytes of 0.
    const auto table = image.subspan(layout::kCycleTable, layout::kCycleTableSize);
    const std::vector<uint8_t> expected_start = {0, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_TRUE(std::equal(expected_start.begin(), expected_start.end(), table.begin()));
    EXPECT_TRUE(std::all_of(table.begin() + 6, table.end(), [](uint8_t b) { return b == 0; }));

    EXPECT_EQ(read_word(image, layout::kSavedKeyboardVector), 0);
    EXPECT_EQ(read_word(image, layout::kSavedKeyboardVector + 2), 0);
    EXPECT_EQ(read_word(image, layout::kTimerReload), 0);
    EXPECT_EQ(read_word(image, layout::kSavedTimerVector), 0);
    EXPECT_EQ(read_word(image, layout::kSavedTimerVector + 2), 0);

    for (uint32_t i = 0; i < layout::kPaletteSize; i += 3) {
        ASSERT_EQ(image[layout::kCurrentPalette + i], 30) << "entry " << i / 3;
        ASSERT_EQ(image[layout::kCurrentPalette + i + 1], 0) << "entry " << i / 3;
        ASSERT_EQ(image[layout::kCurrentPalette + i + 2], 0) << "entry " << i / 3;
    }
    EXPECT_EQ(image[layout::kTargetPalette], 0);
    EXPECT_EQ(image[layout::kTargetPalette + 1], 0);
    EXPECT_EQ(image[layout::kTargetPalette + 2], 0);

    EXPECT_EQ(image[layout::kMenuText + 198], '$');
    EXPECT_EQ(image[layout::kScrollTextEndMark], 0xFF);
}

TEST(ImageLayout, StoredImageKeepsTheAssetRules) {
    const auto image = embedded_image();
    const auto band = image.subspan(layout::kPicture + 149 * 320, 34 * 320);
    EXPECT_TRUE(std::all_of(band.begin(), band.end(), [](uint8_t b) { return b == 0; }));
    const auto blank = image.subspan(layout::kScrollFont + 39 * 928, 928);
    EXPECT_TRUE(std::all_of(blank.begin(), blank.end(), [](uint8_t b) { return b == 0; }));
    const auto font = image.subspan(layout::kScrollFont, layout::kScrollFontSize);
    EXPECT_TRUE(std::all_of(font.begin(), font.end(),
                            [](uint8_t b) { return b == 0 || b == 2 || b == 3 || b == 254; }));
}

TEST(ImageLayout, UnusedBytesAreZero) {
    const auto image = embedded_image();
    EXPECT_EQ(image[0x1DA7], 0);
    const auto gap = image.subspan(0x1E85, 11);
    EXPECT_TRUE(std::all_of(gap.begin(), gap.end(), [](uint8_t b) { return b == 0; }));
    // The runner area between the fields the image defines.
    const auto after_menu = image.subspan(0x109, layout::kPictureSegment - 0x109);
    EXPECT_TRUE(
        std::all_of(after_menu.begin(), after_menu.end(), [](uint8_t b) { return b == 0; }));
    const auto after_flags =
        image.subspan(layout::kExitOptions + 1, layout::kRunnerAreaEnd - layout::kExitOptions - 1);
    EXPECT_TRUE(
        std::all_of(after_flags.begin(), after_flags.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace retrace::image
