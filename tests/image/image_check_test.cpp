#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "image/embedded_image.h"
#include "image/image.h"
#include "image/image_bytes.h"
#include "model/flags.h"
#include "model/image_layout.h"
#include "tests/case_name.h"

namespace retrace::image {
namespace {

using Bytes = std::vector<uint8_t>;

// Returns a separate writable copy, so a change made for one case cannot reach the next.
Bytes stored_image() {
    const auto embedded = embedded_image();
    return Bytes(embedded.begin(), embedded.end());
}

// An entry takes four bytes: the count word, then the offset word at +2. Bit 0x8000 of the count
// selects the downward direction. No end mark is written here, so callers place 0xFFFF themselves.
void write_cycle_entry(Bytes& image, uint32_t index, uint16_t count, uint16_t offset) {
    write_word(image, layout::kCycleTable + index * 4, count);
    write_word(image, layout::kCycleTable + index * 4 + 2, offset);
}

// One field of the stored image broken, and where the check must point.
struct BrokenCase {
    const char* name;
    std::function<void(Bytes&)> change;
    std::string field;
    // Counted from the start of the image to the blamed byte or word itself: a bad offset in cycle
    // entry 1 is at kCycleTable + 6, not at the entry's start at + 4.
    uint32_t offset;
};

// GoogleTest finds this through the namespace of BrokenCase, so it must stay beside the type.
// Without it a failure would print raw bytes instead of the case name.
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

class BrokenImage : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenImage, ReportsTheFieldAndItsOffset) {
    Bytes image = stored_image();
    GetParam().change(image);
    const auto problem = check_image(image);
    // Stops the test here when nothing was reported, because the lines below dereference the
    // result.
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->field, GetParam().field);
    EXPECT_EQ(problem->offset, GetParam().offset);
    EXPECT_FALSE(problem->found.empty());
    EXPECT_FALSE(problem->allowed.empty());
}

// Many rows sit one step past a limit. A reveal source of 63681 plus a row of 320 bytes ends at
// 64001, one past the 64000 bytes of the picture. A star position of 64000 is likewise one past
// the last pixel, 63999.
const BrokenCase kBrokenCases[] = {
    {"MenuTextWithoutDollar", [](Bytes& i) { i[0x108] = '.'; }, "MenuText[198]", 0x108},
    {"PictureSegmentMoved", [](Bytes& i) { write_word(i, 0x110, 0x0AFA); }, "PictureSegment",
     0x110},
    {"FontSegmentMoved", [](Bytes& i) { write_word(i, 0x112, 0x01E8); }, "FontSegment", 0x112},
    {"RevealRowsPastTheScreen", [](Bytes& i) { i[layout::kRevealRowsRemaining] = 201; },
     "RevealState.RowsRemaining", layout::kRevealRowsRemaining},
    {"RevealRowsZeroWhileRunning", [](Bytes& i) { i[layout::kRevealRowsRemaining] = 0; },
     "RevealState.RowsRemaining", layout::kRevealRowsRemaining},
    {"RevealReadsPastThePicture",
     [](Bytes& i) { write_word(i, layout::kRevealSourceOffset, 63681); },
     "RevealState.SourceOffset", layout::kRevealSourceOffset},
    {"RevealReadsAboveRowZero", [](Bytes& i) { write_word(i, layout::kRevealSourceOffset, 63359); },
     "RevealState.SourceOffset", layout::kRevealSourceOffset},
    {"ScrollerCounterOdd", [](Bytes& i) { i[layout::kScrollerFrameCounter] = 3; },
     "ScrollerState.FrameCounter", layout::kScrollerFrameCounter},
    {"ScrollerCounterZero", [](Bytes& i) { i[layout::kScrollerFrameCounter] = 0; },
     "ScrollerState.FrameCounter", layout::kScrollerFrameCounter},
    {"ScrollerCounterAboveReload", [](Bytes& i) { i[layout::kScrollerFrameCounter] = 34; },
     "ScrollerState.FrameCounter", layout::kScrollerFrameCounter},
    {"ScrollerDrawsPastTheFont",
     [](Bytes& i) {
         // The counter decides how much of the glyph is still to be drawn, 58 bytes for every 2
         // counts. At 4 that is 116 bytes, so 37120 - 116 is the last offset that fits and one
         // more must fail.
         i[layout::kScrollerFrameCounter] = 4;
         write_word(i, layout::kScrollerGlyphOffset, 37120 - 116 + 1);
     },
     "ScrollerState.GlyphOffset", layout::kScrollerGlyphOffset},
    {"ScrollerReadsPastTheText",
     [](Bytes& i) { write_word(i, layout::kScrollerTextPosition, 221); },
     "ScrollerState.TextPosition", layout::kScrollerTextPosition},
    {"FadeInStepCount", [](Bytes& i) { i[0x131] = 64; }, "FadeInState.StepCount", 0x131},
    {"FadeOutStepCount", [](Bytes& i) { i[0x135] = 255; }, "FadeOutState.StepCount", 0x135},
    {"NextSpeedZero", [](Bytes& i) { i[layout::kStarNextSpeed] = 0; }, "StarSpawnState.NextSpeed",
     layout::kStarNextSpeed},
    {"NextSpeedSeven", [](Bytes& i) { i[layout::kStarNextSpeed] = 7; }, "StarSpawnState.NextSpeed",
     layout::kStarNextSpeed},
    {"StarOffTheScreen", [](Bytes& i) { write_word(i, layout::kStarSlots + 3 * 3, 64000); },
     "StarSlot[3].Position", layout::kStarSlots + 9},
    {"StarWithoutSpeed", [](Bytes& i) { write_word(i, layout::kStarSlots, 100); },
     "StarSlot[0].Speed", layout::kStarSlots + 2},
    {"StarTooFast",
     [](Bytes& i) {
         // The position comes first because the speed of a free slot is not checked. With the slot
         // in use, 7 is one above the highest speed.
         write_word(i, layout::kStarSlots + 31 * 3, 100);
         i[layout::kStarSlots + 31 * 3 + 2] = 7;
     },
     "StarSlot[31].Speed", layout::kStarSlots + 31 * 3 + 2},
    {"CycleTableStartsWithEndMark", [](Bytes& i) { write_word(i, layout::kCycleTable, 0xFFFF); },
     "CycleTable[0] count word", layout::kCycleTable},
    {"CycleTableWithoutEndMark",
     [](Bytes& i) {
         // The seventeenth count word lands at + 64, the last place where the end mark may stand,
         // so the table has no mark at all.
         for (uint32_t e = 0; e < 17; ++e) write_cycle_entry(i, e, 0, 0);
     },
     "CycleTable end mark", layout::kCycleTable + 64},
    {"CycleUpBelowThePalette",
     [](Bytes& i) {
         // An upward entry reaches back by its byte count: 3 - 9 is below 0. Entry 0 keeps its
         // stored value, and the mark at + 8 closes the table right after this entry.
         write_cycle_entry(i, 1, 9, 3);
         write_word(i, layout::kCycleTable + 8, 0xFFFF);
     },
     "CycleTable[1].EntryOffset", layout::kCycleTable + 6},
    {"CycleDownPastThePalette", [](Bytes& i) { write_cycle_entry(i, 0, 0x8000 | 9, 757); },
     "CycleTable[0].EntryOffset", layout::kCycleTable + 2},
    {"CycleEntryPastThePalette", [](Bytes& i) { write_cycle_entry(i, 0, 0, 766); },
     "CycleTable[0].EntryOffset", layout::kCycleTable + 2},
    {"CycleByteCountBeyondAnyOffset", [](Bytes& i) { write_cycle_entry(i, 0, 0x8000 | 766, 0); },
     "CycleTable[0].ByteCount", layout::kCycleTable},
    {"CurrentPaletteLevel", [](Bytes& i) { i[layout::kCurrentPalette + 16] = 64; },
     "CurrentPalette[5].green", layout::kCurrentPalette + 16},
    {"TargetPaletteLevel", [](Bytes& i) { i[layout::kTargetPalette + 767] = 255; },
     "TargetPalette[255].blue", layout::kTargetPalette + 767},
    {"ScrollTextIndexAbove39", [](Bytes& i) { i[layout::kScrollText + 17] = 40; }, "ScrollText[17]",
     layout::kScrollText + 17},
    {"ScrollTextEarlyEndMark", [](Bytes& i) { i[layout::kScrollText + 219] = 0xFF; },
     "ScrollText[219]", layout::kScrollText + 219},
    {"ScrollTextEndMarkMissing", [](Bytes& i) { i[layout::kScrollTextEndMark] = 0; },
     "ScrollText end mark", layout::kScrollTextEndMark},
};

INSTANTIATE_TEST_SUITE_P(EveryRule, BrokenImage, ::testing::ValuesIn(kBrokenCases),
                         testing_support::CaseName());

// The baseline for the broken cases: if this fails, their reports may come from the stored image
// and not from the change.
TEST(CheckImage, StoredImageIsValid) { EXPECT_FALSE(check_image(embedded_image()).has_value()); }

// The counterpart of the broken cases: these values sit on the allowed side, so a rule made too
// strict fails here.
TEST(CheckImage, EdgesOfTheRulesAreValid) {
    const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> edges = {
        {"a finished reveal",
         [](Bytes& i) {
             // Zero rows pass only with the reveal flag clear. 0xFEC0 is -320 as a 16-bit word,
             // one row above the picture, where the source stands after the last row.
             i[layout::kEffectFlags] &= ~retrace::PICTURE_REVEAL;
             i[layout::kRevealRowsRemaining] = 0;
             write_word(i, layout::kRevealSourceOffset, 0xFEC0);
         }},
        {"a reveal of all 200 rows",
         [](Bytes& i) {
             i[layout::kRevealRowsRemaining] = 200;
             // 63680 is 199 * 320, the start of the last row. Going up from there, 200 rows end
             // exactly at row 0.
             write_word(i, layout::kRevealSourceOffset, 63680);
         }},
        {"the last pair of the last glyph",
         [](Bytes& i) {
             i[layout::kScrollerFrameCounter] = 2;
             write_word(i, layout::kScrollerGlyphOffset, 37120 - 58);
         }},
        {"a star at the last pixel",
         [](Bytes& i) {
             write_word(i, layout::kStarSlots, 63999);
             i[layout::kStarSlots + 2] = 6;
         }},
        {"a free slot with any speed", [](Bytes& i) { i[layout::kStarSlots + 2] = 200; }},
        {"16 entries and the end mark in the last word",
         [](Bytes& i) {
             // Sixteen entries of four bytes fill 64 bytes, which leaves just the word at + 64 for
             // the mark.
             for (uint32_t e = 0; e < 16; ++e) write_cycle_entry(i, e, 0, 0);
             write_word(i, layout::kCycleTable + 64, 0xFFFF);
         }},
        {"ranges touching both palette ends",
         [](Bytes& i) {
             // A downward entry covers its byte count plus one three-byte colour: 756 + 9 + 3 is
             // 768, the palette size. The upward entry below reaches 9 - 9, which is 0.
             write_cycle_entry(i, 0, 0x8000 | 9, 756);
             write_cycle_entry(i, 1, 9, 9);
             write_word(i, layout::kCycleTable + 8, 0xFFFF);
         }},
        {"levels of 63", [](Bytes& i) { i[layout::kTargetPalette + 5] = 63; }},
    };
    for (const auto& [name, change] : edges) {
        Bytes image = stored_image();
        change(image);
        const auto problem = check_image(image);
        // The streamed message is evaluated only on failure, so the empty result of a passing case
        // is never dereferenced.
        EXPECT_FALSE(problem.has_value()) << name << ": " << describe_problem("image", *problem);
    }
}

TEST(CheckImage, FirstProblemIsTheLowestOffset) {
    Bytes image = stored_image();
    // The higher offset is broken first, to show that the report follows the position in the image
    // and not the order of the changes.
    image[layout::kScrollText] = 50;
    image[layout::kStarNextSpeed] = 9;
    EXPECT_EQ(check_image(image)->field, "StarSpawnState.NextSpeed");
}

TEST(CheckImage, WrongSizeIsAProblemNotACrash) {
    // 100 bytes end before the first fields that the table above breaks, so the size has to be
    // checked before those fields are read.
    const Bytes short_image(100, 0);
    const auto problem = check_image(short_image);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->field, "image size");
}

TEST(DescribeProblem, IsOneLineWithUppercaseHexOffset) {
    Bytes image = stored_image();
    image[layout::kScrollText + 17] = 40;
    EXPECT_EQ(describe_problem("intro.img", *check_image(image)),
              "intro.img: ScrollText[17] at 1DB9h is 40; allowed: a glyph index from 0 to 39");
    // Offsets are padded to at least four hex digits and not cut to four: 1A98Fh keeps five, while
    // 41h below becomes 0041h.
    EXPECT_EQ(describe_problem("f", Problem{"Picture[63999]", 0x1A98F, "1", "2"}),
              "f: Picture[63999] at 1A98Fh is 1; allowed: 2");
    EXPECT_EQ(describe_problem("f", Problem{"SoundIrq", 0x41, "1", "2"}),
              "f: SoundIrq at 0041h is 1; allowed: 2");
}

}  // namespace
}  // namespace retrace::image
