// The DOS build's song player, compiled here for the host, against the XM player: the
// packed tune sounds the same, loop included, and so does each small module of a table
// of the features the tune uses; a module it cannot play is refused with the reason.
// The likeness measure that the DOSBox comparison uses is shown to catch a wrong tempo
// and a missing channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/audio_sink.h"
#include "audio/embedded_music.h"
#include "audio/xm_player.h"
#include "mixer/song_player.h"
#include "tests/case_name.h"
#include "tests/likeness/music_likeness.h"
#include "tests/refusal_checks.h"
#include "tests/sound/test_module.h"
#include "tools/song_pack/song_pack.h"

namespace retrace::audio {
namespace {

constexpr uint16_t kDosRate = 16'000;

// The packed song in host memory, as the song player reads it.
class SongBytes {
public:
    SongBytes() = default;
    explicit SongBytes(const std::vector<uint8_t>& bytes) : bytes_(bytes.data()) {}
    uint8_t u8(uint32_t at) const { return bytes_[at]; }
    uint16_t u16(uint32_t at) const { return static_cast<uint16_t>(u8(at) | u8(at + 1) << 8); }
    uint32_t u32(uint32_t at) const { return u16(at) | uint32_t{u16(at + 2)} << 16; }
    void select_sample(uint32_t data) { sample_ = bytes_ + data; }
    int8_t sample(uint16_t index) const { return static_cast<int8_t>(sample_[index]); }

private:
    const uint8_t* bytes_ = nullptr;
    const uint8_t* sample_ = nullptr;
};

std::vector<uint8_t> pack(std::span<const uint8_t> module) {
    return testing_support::value_of(song_pack::pack_song(module));
}

// The song player's output as the driver makes it: 8-bit samples.
likeness::Recording render_dos(const std::vector<uint8_t>& song, double seconds, bool looping) {
    mixer::SongPlayer<SongBytes> player;
    EXPECT_TRUE(player.load(SongBytes(song), kDosRate));
    player.set_looping(looping);
    likeness::Recording out{.samples = {}, .rate = kDosRate};
    std::vector<int32_t> mix(1'000);
    for (auto left = static_cast<size_t>(seconds * kDosRate); left > 0;) {
        const auto count = static_cast<uint16_t>(std::min<size_t>(left, mix.size()));
        std::fill(mix.begin(), mix.end(), 0);
        player.render(mix.data(), count);
        for (uint16_t i = 0; i < count; ++i)
            out.samples.push_back(float(std::clamp(mix[i] >> 16, -128, 127)) / 128.0f);
        left -= count;
    }
    return out;
}

likeness::Recording render_xm(std::span<const uint8_t> module, double seconds, bool looping) {
    XmPlayer player = testing_support::value_of(XmPlayer::load(module));
    player.set_looping(looping);
    std::vector<int16_t> frames(static_cast<size_t>(seconds * kSampleRate) * kChannels);
    player.render(frames);
    return likeness::mono_of_stereo(frames, kSampleRate);
}

// The same music: aligned at once, at the same pace, envelopes and onsets alike, no
// gap.
void expect_same_music(const likeness::MusicLikeness& l) {
    EXPECT_NEAR(l.offset_seconds, 0, 0.011);
    EXPECT_NEAR(l.tempo_ratio, 1, 0.001);
    EXPECT_GE(l.correlation, 0.99);
    EXPECT_GE(l.onset_correlation, 0.95);
    EXPECT_LE(l.longest_gap_seconds, 0.02);
}

// Window by window of 100 ms, the level of the song player's output against the XM
// player's (after the song's own level, the ratio over the whole run) and how alike the
// waveforms are, the XM player's taken down to 16 kHz; the best of the shifts within
// 2 ms, as the two players round a tick's length at their rates each their own way.
struct WindowLikeness {
    double largest_level_difference_db = 0;
    double lowest_correlation = 1;
    size_t worst_window = 0;
};

WindowLikeness compare_windows(const likeness::Recording& xm, const likeness::Recording& dos) {
    constexpr long kShift = kDosRate / 500;
    std::vector<double> theirs;
    for (size_t i = 0; i + 3 <= xm.samples.size(); i += 3)
        theirs.push_back((xm.samples[i] + xm.samples[i + 1] + xm.samples[i + 2]) / 3.0);
    const size_t length = std::min(theirs.size(), dos.samples.size());
    const auto energy = [&](size_t from, size_t to, auto value) {
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += value(i) * value(i);
        return sum;
    };
    const auto ours = [&](size_t i) { return double(dos.samples[i]); };
    const auto their = [&](size_t i) { return theirs[i]; };
    const double gain_db = 10 * std::log10(energy(0, length, ours) / energy(0, length, their));
    WindowLikeness l;
    const size_t window = kDosRate / 10;
    for (size_t at = kShift; at + window + kShift <= length; at += window) {
        const double oo = energy(at, at + window, ours), tt = energy(at, at + window, their);
        if (tt < window * 1e-6 && oo < window * 1e-6) continue;  // silence: -60 dB
        double best = -1;
        for (long shift = -kShift; shift <= kShift; ++shift) {
            double ot = 0, ss = 0;
            for (size_t i = at; i < at + window; ++i) {
                const double t = theirs[size_t(long(i) + shift)];
                ot += ours(i) * t;
                ss += t * t;
            }
            best = std::max(best, ot / std::sqrt(oo * ss + 1e-12));
        }
        if (best < l.lowest_correlation) l.worst_window = at / window;
        l.lowest_correlation = std::min(l.lowest_correlation, best);
        const double difference = 10 * std::log10((oo + 1e-9) / (tt + 1e-9)) - gain_db;
        l.largest_level_difference_db =
            std::max(l.largest_level_difference_db, std::abs(difference));
    }
    return l;
}

TEST(SongPlayer, PlaysTheTuneAsTheXmPlayerDoesLoopIncluded) {
    // Once through is 69 s; the loop from the second pattern follows.
    constexpr double kSeconds = 80;
    const std::vector<uint8_t> song = pack(embedded_music());
    const auto l = likeness::compare_music(render_xm(embedded_music(), kSeconds, true),
                                           render_dos(song, kSeconds, true), -0.1, 0.1);
    expect_same_music(l);
}

TEST(SongPlayer, TheLikenessMeasureTellsAWrongTempoAndAMissingChannel) {
    constexpr double kSeconds = 20;
    const std::vector<uint8_t> song = pack(embedded_music());
    const likeness::Recording reference = render_xm(embedded_music(), kSeconds, true);

    // Half a percent slow: every sample taken 1.005 times.
    const likeness::Recording right = render_dos(song, kSeconds * 1.01, true);
    likeness::Recording slow{.samples = {}, .rate = right.rate};
    for (double at = 0; at + 1 < double(right.samples.size()); at += 1 / 1.005)
        slow.samples.push_back(right.samples[size_t(at)]);
    const auto slowed = likeness::compare_music(reference, slow, -0.1, 0.1);
    EXPECT_NEAR(slowed.tempo_ratio, 1.005, 0.001);

    // The kick's channel silenced: its notes gone from every pattern.
    std::vector<uint8_t> without_kick = song;
    const auto u32 = [&](uint32_t at) {
        return uint32_t{song[at]} | song[at + 1] << 8 | song[at + 2] << 16 |
               uint32_t{song[at + 3]} << 24;
    };
    const uint16_t channels = static_cast<uint16_t>(song[mixer::song::kChannels]);
    const uint16_t patterns = static_cast<uint16_t>(song[mixer::song::kPatternCount]);
    for (uint16_t p = 0; p < patterns; ++p) {
        const uint32_t entry = u32(mixer::song::kPatterns) + p * mixer::pattern::kBytes;
        const uint32_t cells = u32(entry + mixer::pattern::kCells);
        const uint16_t rows = static_cast<uint16_t>(song[entry + mixer::pattern::kRows] |
                                                    song[entry + mixer::pattern::kRows + 1] << 8);
        for (uint32_t row = 0; row < rows; ++row)
            without_kick[cells + row * channels * mixer::kCellBytes] = 0;
    }
    const auto missing =
        likeness::compare_music(reference, render_dos(without_kick, kSeconds, true), -0.1, 0.1);
    const auto whole =
        likeness::compare_music(reference, render_dos(song, kSeconds, true), -0.1, 0.1);
    EXPECT_GE(whole.correlation, likeness::kSameMusic);
    EXPECT_LT(missing.correlation, likeness::kSameMusic);
    EXPECT_LT(missing.onset_correlation, 0.8);
}

// --- small modules ---

// The XM player's table of features (tests/sound/test_module.h) but for its ping-pong
// loop, which the packer refuses (below), and two cases of this player's own.
std::vector<FeatureCase> song_features() {
    std::vector<FeatureCase> cases = {
        {"one_note", [](TestModule&) {}},
        {"a_loop_of_part_of_the_sample",
         [](TestModule& m) {
             m.instruments[0].sample = cycle(300, saw);
             m.instruments[0].loop_start = 236;
         }},
    };
    for (const FeatureCase& feature : kFeatures) {
        TestModule m = tone_module();
        feature.make(m);
        const bool ping_pong = std::any_of(m.instruments.begin(), m.instruments.end(),
                                           [](const TestInstrument& i) { return i.loop == 2; });
        if (!ping_pong) cases.push_back(feature);
    }
    return cases;
}

class SongFeature : public testing::TestWithParam<FeatureCase> {};

// Nearest-point 8-bit samples at 16 kHz against a spline at 48 kHz: the notes fall in
// the same 10 ms, their envelopes alike.
TEST_P(SongFeature, PlaysAsTheXmPlayerDoes) {
    TestModule m = tone_module();
    GetParam().make(m);
    const std::vector<uint8_t> module = encode(m);
    const std::vector<uint8_t> song = pack(module);
    ASSERT_FALSE(song.empty());
    constexpr double kSeconds = 4;
    const WindowLikeness l =
        compare_windows(render_xm(module, kSeconds, true), render_dos(song, kSeconds, true));
    EXPECT_LE(l.largest_level_difference_db, 1.0);
    EXPECT_GE(l.lowest_correlation, 0.95) << "at " << l.worst_window * 0.1 << " s";
}

INSTANTIATE_TEST_SUITE_P(Modules, SongFeature, testing::ValuesIn(song_features()),
                         testing_support::CaseName());

struct RefusedCase {
    const char* name;
    void (*make)(TestModule& m);
    const char* reason;
};

const RefusedCase kRefused[] = {
    {"ping_pong_loop", [](TestModule& m) { m.instruments[0].loop = 2; },
     "sample 1 of instrument 1 loops back and forth: the song player loops forward only"},
    {"too_many_channels",
     [](TestModule& m) {
         m.channels = 17;
         m.patterns[0].assign(size_t{m.rows} * m.channels, xm::Cell{});
     },
     "17 channels: the song player mixes at most 16"},
    {"a_sample_longer_than_a_segment",
     [](TestModule& m) { m.instruments[0].sample = cycle(70'000, sine); },
     "sample 1 of instrument 1 is 70000 samples long: the song player takes at most 65000"},
};

class SongRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(SongRefused, SaysWhyInOneLine) {
    TestModule m = tone_module();
    GetParam().make(m);
    const Result<std::vector<uint8_t>> song = song_pack::pack_song(encode(m));
    ASSERT_FALSE(song);
    EXPECT_EQ(song.refusal().message, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Modules, SongRefused, testing::ValuesIn(kRefused),
                         testing_support::CaseName());

}  // namespace
}  // namespace retrace::audio
