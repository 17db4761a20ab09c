// The whole intro on the emulated PC, told by its passes and pictures.
#include <gtest/gtest.h>

#include <algorithm>

#include "image/embedded_image.h"
#include "model/flags.h"
#include "model/image_layout.h"
#include "recorded_run.h"

namespace retrace::acceptance {
namespace {

using retrace::FADE_IN;
using retrace::FADE_OUT;
using retrace::PICTURE_REVEAL;
using retrace::SCROLLER;
using retrace::SPACE_POLL;

// Space goes down at the start of pass 419; the keyboard's byte reaches port 60h about
// a millisecond later, after that pass's space_poll, so pass 420 is the one that sees it.
constexpr uint32_t kPressPass = 419;
constexpr uint32_t kSpacePass = 420;
constexpr int kRowBytes = 320;
constexpr int kBandTop = 152;
constexpr int kBandBottom = 180;

std::vector<uint8_t> bits_of(uint8_t snapshot) {
    std::vector<uint8_t> bits;
    for (uint8_t bit = 0; bit < 8; ++bit) {
        if (snapshot & (1u << bit)) bits.push_back(bit);
    }
    return bits;
}

std::span<const uint8_t> stored_bytes(uint32_t offset, uint32_t count) {
    return image::embedded_image().subspan(offset, count);
}

std::span<const uint8_t> picture_row(int row) {
    return stored_bytes(layout::kPicture + row * kRowBytes, kRowBytes);
}

std::span<const uint8_t> screen_row(const Picture& picture, int row) {
    return std::span<const uint8_t>(picture.framebuffer).subspan(row * kRowBytes, kRowBytes);
}

bool same(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool outside_band(int row) { return row < kBandTop || row > kBandBottom; }

class StoredRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RunScript script;
        script.space_at_pass = kPressPass;
        script.pictures_at = {2, 62, 63, 398, kSpacePass + 187, kSpacePass + 188};
        run_ = new RecordedRun(record_run(image::embedded_image(), script));
    }
    static void TearDownTestSuite() { delete run_; }
    static RecordedRun* run_;
};

RecordedRun* StoredRun::run_ = nullptr;

TEST_F(StoredRun, EndsWithCodeZeroAtTheTopOfPassSPlus192) {
    const RecordedRun& run = *run_;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.return_code, 0);
    EXPECT_EQ(run.passes.size(), kSpacePass + 191);
    EXPECT_EQ(run.last_pass_begun, kSpacePass + 192);
    EXPECT_EQ(run.passes.back().flags, 0);
}

TEST_F(StoredRun, EveryPassCallsTheStepsOfItsSnapshotInBitOrder) {
    const RecordedRun& run = *run_;
    EXPECT_EQ(run.pass(1).snapshot, 0xBA);
    EXPECT_EQ(run.pass(1).steps, (std::vector<uint8_t>{1, 3, 4, 5, 7}));
    for (const Pass& pass : run.passes) {
        ASSERT_EQ(pass.steps, bits_of(pass.snapshot)) << "pass " << pass.number;
        if (pass.number > 1) {
            ASSERT_EQ(pass.snapshot, run.pass(pass.number - 1).flags) << "pass " << pass.number;
            // Every pass is fast enough to last one refresh.
            ASSERT_EQ(pass.refresh, run.pass(pass.number - 1).refresh + 1)
                << "pass " << pass.number;
        }
    }
}

TEST_F(StoredRun, FlagsChangeAtTheirPasses) {
    const RecordedRun& run = *run_;
    // Which pass first leaves each bit changed, and how.
    struct Change {
        uint8_t mask;
        uint32_t pass;
        bool set_after;
    };
    const Change changes[] = {
        {FADE_IN, 64, false},
        {PICTURE_REVEAL, 398, false},
        {SPACE_POLL, 398, true},
        {FADE_OUT, kSpacePass, true},
        {SPACE_POLL, kSpacePass, false},
        {SCROLLER, kSpacePass + 191, false},
    };
    for (const Change& change : changes) {
        const bool before = run.pass(change.pass - 1).flags & change.mask;
        const bool after = run.pass(change.pass).flags & change.mask;
        EXPECT_EQ(before, !change.set_after)
            << "mask " << int(change.mask) << " pass " << change.pass;
        EXPECT_EQ(after, change.set_after)
            << "mask " << int(change.mask) << " pass " << change.pass;
    }
    // The first space_poll comes in the pass after the reveal ends, the first
    // fade_out_step in the pass after Space is seen.
    const auto calls = [&](uint32_t number, uint8_t bit) {
        const auto& steps = run.pass(number).steps;
        return std::find(steps.begin(), steps.end(), bit) != steps.end();
    };
    EXPECT_FALSE(calls(398, 2));
    EXPECT_TRUE(calls(399, 2));
    EXPECT_FALSE(calls(kSpacePass, 6));
    EXPECT_TRUE(calls(kSpacePass + 1, 6));
    EXPECT_TRUE(calls(kSpacePass + 191, 7));  // sound_poll still runs in the last pass
}

TEST_F(StoredRun, StartsAsOneFlatColour) {
    const Picture& start = run_->after_start_up;
    EXPECT_TRUE(std::all_of(start.framebuffer.begin(), start.framebuffer.end(),
                            [](uint8_t p) { return p == 0; }));
    for (int entry = 0; entry < 256; ++entry) {
        ASSERT_EQ(start.dac[entry * 3], 30);
        ASSERT_EQ(start.dac[entry * 3 + 1], 0);
        ASSERT_EQ(start.dac[entry * 3 + 2], 0);
    }
}

TEST_F(StoredRun, RevealSmearsItsEdgeRowAndEndsWithThePicture) {
    const Picture& second = run_->pictures.at(2);
    const Picture& last = run_->pictures.at(398);
    for (int row = 0; row < 199; ++row) {
        if (!outside_band(row)) continue;
        EXPECT_TRUE(same(screen_row(second, row), picture_row(198))) << "pass 2, row " << row;
        EXPECT_TRUE(same(screen_row(last, row), picture_row(row))) << "pass 398, row " << row;
    }
    // By then the band has carried every reveal row out and holds only glyph pixels.
    for (int row = kBandTop; row <= kBandBottom; ++row) {
        for (const uint8_t pixel : screen_row(last, row)) {
            ASSERT_TRUE(pixel == 0 || pixel == 2 || pixel == 3 || pixel == 254) << "row " << row;
        }
    }
    for (const Picture* picture : {&second, &last}) {
        const auto bottom = screen_row(*picture, 199);
        EXPECT_TRUE(std::all_of(bottom.begin(), bottom.end(), [](uint8_t p) { return p == 0; }));
    }
}

TEST_F(StoredRun, PaletteReachesItsTargetAndThenBlack) {
    const auto target = stored_bytes(layout::kTargetPalette, layout::kPaletteSize);
    EXPECT_FALSE(same(run_->pictures.at(62).dac, target));
    EXPECT_TRUE(same(run_->pictures.at(63).dac, target));
    const auto& before_black = run_->pictures.at(kSpacePass + 187).dac;
    const auto& black = run_->pictures.at(kSpacePass + 188).dac;
    EXPECT_TRUE(std::any_of(before_black.begin(), before_black.end(), [](uint8_t v) { return v; }));
    EXPECT_TRUE(std::all_of(black.begin(), black.end(), [](uint8_t v) { return v == 0; }));
}

TEST_F(StoredRun, ShowsTheExitScreenForTwoSecondsThenClearsIt) {
    const RecordedRun& run = *run_;
    EXPECT_TRUE(
        same(run.text_at_exit_hold, stored_bytes(layout::kExitScreen, layout::kExitScreenSize)));
    EXPECT_NEAR(run.exit_seconds - run.exit_hold_seconds, 2.0, 0.01);
    ASSERT_EQ(run.text_at_exit.size(), 4000u);
    for (size_t cell = 0; cell < 2000; ++cell) {
        ASSERT_EQ(run.text_at_exit[cell * 2], 0) << cell;
        ASSERT_EQ(run.text_at_exit[cell * 2 + 1], 0x07) << cell;
    }
    EXPECT_TRUE(run.preset_row_scans.empty());
}

TEST(Runs, AreIdenticalFromRunToRun) {
    RunScript script;
    script.space_at_pass = 400;
    const RecordedRun first = record_run(image::embedded_image(), script);
    const RecordedRun second = record_run(image::embedded_image(), script);
    EXPECT_EQ(first.passes, second.passes);
    EXPECT_EQ(first.exit_seconds, second.exit_seconds);
}

TEST(ScrollIn, Writes385PresetValuesAndEndsOneRowDown) {
    const auto image = stored_image_with({{layout::kExitOptions, retrace::EXIT_TIMED}});
    RunScript script;
    script.space_at_pass = 400;
    const RecordedRun run = record_run(image, script);
    ASSERT_TRUE(run.exited);
    std::vector<uint8_t> expected{0x00};
    for (int row = 0; row < 24; ++row) {
        for (uint8_t value = 0x11; value <= 0x1F; ++value) expected.push_back(value);
        expected.push_back(0x00);
    }
    EXPECT_EQ(run.preset_row_scans, expected);
    const auto exit_screen = stored_bytes(layout::kExitScreen, layout::kExitScreenSize);
    const std::span<const uint8_t> shown(run.text_at_exit_hold);
    for (int cell = 0; cell < 80; ++cell) {
        EXPECT_EQ(shown[cell * 2], 0);
        EXPECT_EQ(shown[cell * 2 + 1], 0);
    }
    EXPECT_TRUE(same(shown.subspan(160), exit_screen.first(24 * 160)));
}

TEST(ExitHold, WaitsForSpaceWhenNotTimed) {
    const auto image = stored_image_with({{layout::kExitOptions, retrace::EXIT_PLAIN_COPY}});
    RunScript script;
    script.space_at_pass = 400;
    script.max_seconds = 30;
    const RecordedRun waiting = record_run(image, script);
    EXPECT_TRUE(waiting.stopped);
    EXPECT_FALSE(waiting.exited);

    script.space_at_seconds = {20.0};
    const RecordedRun ended = record_run(image, script);
    ASSERT_TRUE(ended.exited);
    EXPECT_NEAR(ended.exit_seconds, 20.0, 0.01);
}

TEST(SpacePoll, SpaceHeldWhenPollingBeginsEndsTheLoopAtOnce) {
    RunScript script;
    script.space_held = {{1.0, 12.0}};
    const RecordedRun run = record_run(image::embedded_image(), script);
    ASSERT_TRUE(run.exited);
    EXPECT_TRUE(run.pass(399).flags & FADE_OUT);
    EXPECT_EQ(run.passes.size(), 399u + 191);
}

TEST(Configurations, EndWhereTheirFlagsSay) {
    struct Case {
        uint8_t effect_flags;
        uint32_t passes_traced;  // passes that ended with frame_sync
        bool ends;
    };
    const Case cases[] = {
        {0x00, 0, true},   // the first pass ends the loop
        {0x20, 64, true},  // the fade-in alone: pass 64 clears it, pass 65 ends the loop
        {0x10, 0, false},  // the scroller alone never ends
    };
    for (const Case& c : cases) {
        const auto image = stored_image_with({{layout::kEffectFlags, c.effect_flags}});
        RunScript script;
        script.max_seconds = 10;
        const RecordedRun run = record_run(image, script);
        EXPECT_EQ(run.exited, c.ends) << int(c.effect_flags);
        if (c.ends) {
            EXPECT_EQ(run.passes.size(), c.passes_traced) << int(c.effect_flags);
            EXPECT_EQ(run.last_pass_begun, c.passes_traced + 1) << int(c.effect_flags);
        }
    }
}

}  // namespace
}  // namespace retrace::acceptance
