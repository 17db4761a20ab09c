// The project's own XM player against libopenmpt's: on the intro's tune the same length,
// level and waveform window by window and the same seam where the song loops; on small
// modules, each feature it plays the way libopenmpt plays it; and modules it cannot play
// refused with the reason, never read outside their bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/audio_sink.h"
#include "audio/embedded_music.h"
#include "audio/music_player.h"
#include "audio/xm_player.h"
#include "tests/case_name.h"
#include "tests/refusal_checks.h"
#include "tests/sound/test_module.h"

namespace retrace::audio {
namespace {

// Rates are in frames, one sample per channel, so sample buffers are this times kChannels long. A
// tenth of a second also ties a window's index to its time: window 37 starts at 3.7 s, which is
// how the failure messages name the place.
constexpr size_t kWindowFrames = kSampleRate / 10;

std::optional<XmPlayer> load(std::span<const uint8_t> bytes) {
    return testing_support::value_of(XmPlayer::load(bytes));
}

// The buffer starts as zeros and keeps its full size whatever count render() returns, which is
// dropped. Besides collecting samples this serves to move a player forward, with the result
// ignored.
std::vector<int16_t> render_frames(Music& music, size_t frames) {
    std::vector<int16_t> samples(frames * kChannels);
    music.render(samples);
    return samples;
}

// How two renderings of the same music differ over each window of 100 ms: the level of
// one against the other and how alike the waveforms are (1: the same shape).
struct Likeness {
    double largest_level_difference_db = 0;
    double lowest_correlation = 1;
    size_t worst_window = 0;
};

// Sums the energies oo and tt and the cross product ot over each whole window, then keeps the
// worst figures. The two measures catch different faults: halving one rendering leaves the
// correlation at 1 but shows as 6.02 dB, while a shift in time leaves the level and lowers the
// correlation. A last partial window is left out, and inputs shorter than one window give the
// defaults, 0 dB and 1.
Likeness compare(const std::vector<int16_t>& ours, const std::vector<int16_t>& theirs) {
    Likeness likeness;
    const size_t window = kWindowFrames * kChannels;
    for (size_t at = 0; at + window <= std::min(ours.size(), theirs.size()); at += window) {
        double oo = 0, tt = 0, ot = 0;
        for (size_t i = at; i < at + window; ++i) {
            oo += double(ours[i]) * ours[i];
            tt += double(theirs[i]) * theirs[i];
            ot += double(ours[i]) * theirs[i];
        }
        // Both sides must be below an RMS of 10 for a window to be skipped. If just one player is
        // silent the window is still measured and shows up as a large level difference.
        if (tt < window * 10.0 * 10.0 && oo < window * 10.0 * 10.0) continue;  // silence
        // The added 1 keeps the logarithm and the division finite when one side is all zeros, and
        // is negligible beside the energy of an audible window.
        const double difference = std::abs(10 * std::log10((oo + 1) / (tt + 1)));
        const double correlation = ot / std::sqrt(oo * tt + 1);
        // This has to come before lowest_correlation is updated below, since it compares with the
        // lowest value so far. The index follows the correlation alone, so a level failure may lie
        // in another window.
        if (correlation < likeness.lowest_correlation) likeness.worst_window = at / window;
        likeness.largest_level_difference_db =
            std::max(likeness.largest_level_difference_db, difference);
        likeness.lowest_correlation = std::min(likeness.lowest_correlation, correlation);
    }
    return likeness;
}

// The players differ in their interpolation (a cubic spline here, libopenmpt's 8-point
// windowed sinc) and in the last bits of their volume arithmetic: over the first 30 s of
// the tune every window measures within 0.2 dB and a correlation above 0.9997.
constexpr double kLevelToleranceDb = 0.5;
constexpr double kLowestCorrelation = 0.995;

TEST(XmPlayer, PlaysTheTuneAsLibopenmptDoes) {
    std::optional<XmPlayer> ours = load(embedded_music());
    ASSERT_TRUE(ours);
    Result<MusicPlayer> theirs = MusicPlayer::open(embedded_music(), "the tune");
    ASSERT_TRUE(theirs);
    EXPECT_EQ(ours->title(), theirs->title());
    EXPECT_NEAR(ours->duration_seconds(), theirs->duration_seconds(), 1e-6);

    const size_t frames = 300 * kWindowFrames;  // 30 s
    const Likeness likeness = compare(render_frames(*ours, frames), render_frames(*theirs, frames));
    EXPECT_LE(likeness.largest_level_difference_db, kLevelToleranceDb);
    EXPECT_GE(likeness.lowest_correlation, kLowestCorrelation)
        << "at " << likeness.worst_window * 0.1 << " s";
}

TEST(XmPlayer, LoopsFromTheRestartPositionAndStopsAtTheEndAsLibopenmptDoes) {
    for (const bool looping : {true, false}) {
        std::optional<XmPlayer> ours = load(embedded_music());
        ASSERT_TRUE(ours);
        Result<MusicPlayer> theirs = MusicPlayer::open(embedded_music(), "the tune");
        ASSERT_TRUE(theirs);
        ours->set_looping(looping);
        theirs->set_looping(looping);
        const auto before_end = static_cast<size_t>((ours->duration_seconds() - 2) * kSampleRate);
        render_frames(*ours, before_end);
        render_frames(*theirs, before_end);
        std::vector<int16_t> a(6 * kSampleRate * kChannels), b(a.size());
        const size_t ours_played = ours->render(a);
        EXPECT_EQ(ours_played, theirs->render(b)) << "looping " << looping;
        EXPECT_EQ(ours_played, looping ? a.size() / kChannels : 2 * kSampleRate);
        const Likeness likeness = compare(a, b);
        EXPECT_LE(likeness.largest_level_difference_db, kLevelToleranceDb) << looping;
        EXPECT_GE(likeness.lowest_correlation, kLowestCorrelation) << looping;
    }
}

TEST(XmPlayer, RestartPlaysTheSongAgainFromItsStart) {
    std::optional<XmPlayer> player = load(embedded_music());
    ASSERT_TRUE(player);
    const std::vector<int16_t> first = render_frames(*player, kSampleRate);
    render_frames(*player, 3 * kSampleRate);
    player->restart();
    // The comparison is sample for sample, with no tolerance: anything the 4 s of playing changed
    // and restart() did not put back would show here.
    EXPECT_EQ(render_frames(*player, kSampleRate), first);
}

// --- small modules, written here ---

class XmFeature : public testing::TestWithParam<FeatureCase> {};

TEST_P(XmFeature, PlaysAsLibopenmptDoes) {
    TestModule m = tone_module();
    GetParam().make(m);
    const std::vector<uint8_t> bytes = encode(m);
    std::optional<XmPlayer> ours = load(bytes);
    ASSERT_TRUE(ours);
    Result<MusicPlayer> theirs = MusicPlayer::open(bytes, "the module");
    ASSERT_TRUE(theirs);
    EXPECT_NEAR(ours->duration_seconds(), theirs->duration_seconds(), 1e-6);
    ours->set_looping(true);
    theirs->set_looping(true);
    const size_t frames =
        static_cast<size_t>(std::max(3.0, 1.5 * ours->duration_seconds())) * kSampleRate;
    const Likeness likeness = compare(render_frames(*ours, frames), render_frames(*theirs, frames));
    EXPECT_LE(likeness.largest_level_difference_db, kLevelToleranceDb);
    EXPECT_GE(likeness.lowest_correlation, kLowestCorrelation)
        << "at " << likeness.worst_window * 0.1 << " s";
}

INSTANTIATE_TEST_SUITE_P(Modules, XmFeature, testing::ValuesIn(kFeatures),
                         testing_support::CaseName());

// --- modules refused ---

// Where the parts of tone_module()'s bytes begin.
constexpr size_t kPatternAt = 336;
// 505: after the pattern header come tone_module()'s 16 rows of 2 channels at 5 bytes a cell. The
// sample header then follows at 768. Both hold only while that module keeps its shape.
constexpr size_t kInstrumentAt = kPatternAt + 9 + 16 * 2 * 5;
constexpr size_t kSampleHeaderAt = kInstrumentAt + 263;

// A case spoils the module through make, before encoding, or the bytes through spoil, afterwards.
// The second is for counts and sizes encode() works out itself, and for cut files.
struct RefusedCase {
    const char* name;
    void (*make)(TestModule& m);
    void (*spoil)(std::vector<uint8_t>& bytes);
    const char* reason;
};

void nothing(TestModule&) {}
void as_written(std::vector<uint8_t>&) {}

const RefusedCase kRefused[] = {
    {"not_an_xm", nothing,
     [](std::vector<uint8_t>& b) {
         b.assign({'M', '.', 'K', '.'});
     },
     "not an XM module: it does not begin with \"Extended Module: \""},
    {"header_cut_short", nothing, [](std::vector<uint8_t>& b) { b.resize(70); },
     "the module's header is cut short after 70 bytes"},
    {"another_version", [](TestModule& m) { m.version = 0x0102; }, as_written,
     "XM version 1.02 is not supported (only 1.04)"},
    {"too_many_channels", [](TestModule& m) { m.channels = 40; }, as_written,
     "the module has 40 channels, more than the 32 this player mixes"},
    {"no_channels", nothing, [](std::vector<uint8_t>& b) { b[68] = b[69] = 0; },
     "the module has no channels"},
    {"amiga_frequency_table", [](TestModule& m) { m.flags = 0; }, as_written,
     "the Amiga frequency table is not supported (only the linear one)"},
    {"no_orders", nothing, [](std::vector<uint8_t>& b) { b[64] = b[65] = 0; },
     "the song is 0 orders long (1 to 256)"},
    {"no_order_names_a_pattern",
     [](TestModule& m) {
         m.order = {5, 9};
     },
     as_written, "no order of the song names one of its 1 patterns"},
    {"tempo_out_of_range", [](TestModule& m) { m.bpm = 20; }, as_written,
     "an initial tempo of 20 BPM is not supported (32 to 255)"},
    {"pattern_without_rows", nothing,
     [](std::vector<uint8_t>& b) { b[kPatternAt + 5] = b[kPatternAt + 6] = 0; },
     "pattern 0 has 0 rows (1 to 256)"},
    {"pattern_past_the_end_of_the_file", nothing,
     [](std::vector<uint8_t>& b) { b[kPatternAt + 7] = b[kPatternAt + 8] = 0xFF; },
     "pattern 0 runs past the end of the file"},
    {"pattern_data_short_of_its_rows", nothing,
     [](std::vector<uint8_t>& b) {
         // 100 bytes hold 20 cells where 16 rows of 2 channels need 32. The file itself is long
         // enough, so it is the pattern's declared size that must stop the reader.
         b[kPatternAt + 7] = 100;
         b[kPatternAt + 8] = 0;
     },
     "pattern 0's data ends before its 16 rows of 2 channels"},
    {"note_out_of_range", [](TestModule& m) { cell(m, 1, 0).note = 98; }, as_written,
     "note 98 in pattern 0, row 1, channel 1 is out of range"},
    {"vibrato_effect",
     [](TestModule& m) {
         cell(m, 3, 1).effect = 4;
         cell(m, 3, 1).parameter = 0x21;
     },
     as_written, "effect 4xx (vibrato) in pattern 0, row 3, channel 2 is not supported"},
    {"arpeggio", [](TestModule& m) { cell(m, 7, 0).parameter = 0x37; }, as_written,
     "effect 0xx (arpeggio) in pattern 0, row 7, channel 1 is not supported"},
    {"volume_column_slide", [](TestModule& m) { cell(m, 2, 0).volume = 0x65; }, as_written,
     "the volume column's volume slide down in pattern 0, row 2, channel 1 is not supported"},
    {"instrument_header_cut_short", nothing,
     [](std::vector<uint8_t>& b) { b.resize(kInstrumentAt + 100); },
     "instrument 1 is cut short in its header"},
    {"too_many_samples", nothing, [](std::vector<uint8_t>& b) { b[kInstrumentAt + 27] = 17; },
     "instrument 1 has 17 samples (16 at most)"},
    {"envelope_of_too_many_points", nothing,
     [](std::vector<uint8_t>& b) { b[kInstrumentAt + 225] = 13; },
     "instrument 1 has an envelope of more than 12 points"},
    {"compressed_sample", nothing, [](std::vector<uint8_t>& b) { b[kSampleHeaderAt + 17] = 0xAD; },
     "instrument 1's sample 1 is compressed (ADPCM), which is not supported"},
    {"stereo_sample", nothing, [](std::vector<uint8_t>& b) { b[kSampleHeaderAt + 14] |= 0x20; },
     "instrument 1's sample 1 is in stereo, which is not supported"},
    {"sample_past_the_end_of_the_file", nothing, [](std::vector<uint8_t>& b) { b.pop_back(); },
     "instrument 1's sample 1 runs past the end of the file"},
};

class XmRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(XmRefused, SaysWhyInOneLine) {
    TestModule m = tone_module();
    GetParam().make(m);
    std::vector<uint8_t> bytes = encode(m);
    ASSERT_EQ(bytes.size(), kSampleHeaderAt + 40 + 128);
    GetParam().spoil(bytes);
    const Result<XmPlayer> player = XmPlayer::load(bytes);
    ASSERT_FALSE(player);
    EXPECT_EQ(player.refusal().message, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Modules, XmRefused, testing::ValuesIn(kRefused),
                         testing_support::CaseName());

// Cut anywhere, a module is refused with a reason, and nothing past its end is read (the
// sanitizers' builds would stop at such a read).
TEST(XmPlayer, ModuleCutAnywhereIsRefusedWithAReason) {
    const std::vector<uint8_t> small = encode(tone_module());
    const std::span<const uint8_t> tune = embedded_music();
    const auto cut = [](std::span<const uint8_t> whole, size_t size) {
        const std::vector<uint8_t> part(whole.begin(),
                                        whole.begin() + static_cast<ptrdiff_t>(size));
        const Result<XmPlayer> player = XmPlayer::load(part);
        ASSERT_FALSE(player) << size;
        const std::string& reason = player.refusal().message;
        EXPECT_FALSE(reason.empty()) << size;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    };
    for (size_t size = 0; size < small.size(); ++size) cut(small, size);
    for (size_t size = 0; size < tune.size(); size += size < 2'000 ? 1 : 997) cut(tune, size);
}

}  // namespace
}  // namespace retrace::audio
