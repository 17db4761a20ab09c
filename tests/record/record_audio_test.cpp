// The sound in a recording: the music the driver rendered for the run, the same samples
// the WAV of --audio-out holds, placed at the picture's time and ending with it.
#include <cmath>
#include <fstream>
#include <iterator>

#include "image/embedded_image.h"
#include "model/image_layout.h"
#include "tests/case_name.h"
#include "tests/record/media_reader.h"
#include "tests/record/record_fixture.h"

namespace retrace::record_test {
namespace {

constexpr int kRate = 48'000;

std::vector<int16_t> wav_samples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    std::vector<int16_t> samples;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    return samples;
}

// Where the WAV's first frame lies in the track: the offset, in stereo frames, at which
// `count` frames of both agree exactly, searched `radius` either side of `around`.
std::optional<int64_t> exact_offset(const std::vector<int16_t>& track,
                                    const std::vector<int16_t>& wav, int64_t around, int64_t radius,
                                    size_t count) {
    for (int64_t offset = around - radius; offset <= around + radius; ++offset) {
        bool same = true;
        for (size_t i = 0; i < count * 2 && same; ++i) {
            const int64_t at = offset * 2 + static_cast<int64_t>(i);
            const int64_t from = at < 0 ? -at : 0;
            if (at < 0 || static_cast<size_t>(at) >= track.size() ||
                i < static_cast<size_t>(from)) {
                same = false;
                break;
            }
            same = track[static_cast<size_t>(at)] == wav[i];
        }
        if (same) return offset;
    }
    return std::nullopt;
}

// The best normalised correlation of the track against the WAV placed at `offset` give
// or take `radius` frames (an encoder's delay), over `count` frames of the left channel.
double best_correlation(const std::vector<int16_t>& track, const std::vector<int16_t>& wav,
                        int64_t offset, int64_t radius, size_t count, double& level_ratio) {
    double best = -1;
    for (int64_t lag = offset - radius; lag <= offset + radius; ++lag) {
        double both = 0, track_energy = 0, wav_energy = 0;
        for (size_t i = 0; i < count; ++i) {
            const int64_t at = (lag + static_cast<int64_t>(i)) * 2;
            if (at < 0 || static_cast<size_t>(at) >= track.size() || i * 2 >= wav.size()) break;
            const double a = track[static_cast<size_t>(at)], b = wav[i * 2];
            both += a * b;
            track_energy += a * a;
            wav_energy += b * b;
        }
        const double correlation = both / std::sqrt(track_energy * wav_energy + 1e-9);
        if (correlation > best) {
            best = correlation;
            level_ratio = std::sqrt(track_energy / (wav_energy + 1e-9));
        }
    }
    return best;
}

class RecordAudio : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        std::vector<uint8_t> image(image::embedded_image().begin(), image::embedded_image().end());
        image[layout::kSoundIrq] = 7;
        std::ofstream(path("sound.img"), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }
    // Sound chosen at the menu, the first 90 passes.
    std::vector<std::string> sound_run(const std::string& file) {
        return {path(file),    "--image",       path("sound.img"), "--press",          "1@0.3",
                "--to",        "pass:90",       "--size",          "160x120",          "--quiet",
                "--audio-out", path("run.wav"), "--trace",         path("trace.jsonl")};
    }
    // The frame at which the driver's first poll fell, from the trace.
    int64_t first_poll_frame() const {
        for (const nlohmann::json& line : read_trace(path("trace.jsonl"))) {
            if (line.value("event", "") == "sound_call" && line["function"] == 4)
                return static_cast<int64_t>(std::floor(line["time"].get<double>() * kRate));
        }
        return -1;
    }
};

TEST_F(RecordAudio, LosslessTrackIsTheWavAtThePicturesTime) {
    std::vector<std::string> args = sound_run("sound.mkv");
    args.push_back("--lossless");
    ASSERT_EQ(record(args), 0) << err_;
    const std::vector<int16_t> wav = wav_samples(path("run.wav"));
    const std::optional<DecodedMedia> media =
        decode_media(path("sound.mkv"), [](size_t) { return false; });
    ASSERT_TRUE(media);
    ASSERT_EQ(media->audio_codec, "flac");
    ASSERT_EQ(media->sample_rate, kRate);
    ASSERT_GT(wav.size(), size_t{kRate});

    // Silence until the first poll, then every sample the driver wrote, up to the end
    // of the picture.
    const int64_t poll = first_poll_frame();
    ASSERT_GT(poll, 0);
    const size_t track_frames = media->samples.size() / 2;
    const std::optional<int64_t> offset = exact_offset(
        media->samples, wav, poll, 2, std::min(wav.size() / 2, track_frames - poll - 2));
    ASSERT_TRUE(offset);
    for (int64_t i = 0; i < *offset * 2; ++i)
        ASSERT_EQ(media->samples[static_cast<size_t>(i)], 0) << "sample " << i;
    // Matroska keeps the picture's times in milliseconds.
    EXPECT_NEAR(static_cast<double>(track_frames) / kRate, media->seconds(), 0.0011);

    // Begun later, the track begins there too: the same samples, earlier in the file.
    ASSERT_EQ(record({path("later.mkv"), "--image", path("sound.img"), "--press", "1@0.3", "--from",
                      "pass:30", "--to", "pass:90", "--size", "160x120", "--lossless", "--quiet"}),
              0)
        << err_;
    const std::optional<DecodedMedia> later =
        decode_media(path("later.mkv"), [](size_t) { return false; });
    ASSERT_TRUE(later);
    const int64_t skipped = static_cast<int64_t>(media->samples.size() - later->samples.size()) / 2;
    ASSERT_GT(skipped, poll);
    EXPECT_TRUE(std::equal(later->samples.begin(), later->samples.end(),
                           media->samples.begin() + skipped * 2));
}

struct LossyAudioCase {
    const char* name;
    const char* file;
    const char* codec;
};

class RecordLossyAudio : public RecordAudio, public testing::WithParamInterface<LossyAudioCase> {};

TEST_P(RecordLossyAudio, TrackFollowsTheWavAtItsLevel) {
    const LossyAudioCase& c = GetParam();
    ASSERT_EQ(record(sound_run(c.file)), 0) << err_;
    const std::vector<int16_t> wav = wav_samples(path("run.wav"));
    const std::optional<DecodedMedia> media =
        decode_media(path(c.file), [](size_t) { return false; });
    ASSERT_TRUE(media);
    ASSERT_EQ(media->audio_codec, c.codec);
    double level = 0;
    const double correlation =
        best_correlation(media->samples, wav, first_poll_frame(), 2048, kRate / 2, level);
    EXPECT_GT(correlation, 0.95);
    EXPECT_NEAR(level, 1.0, 0.15);
    // The track ends with the picture, give or take the encoder's last frame.
    EXPECT_NEAR(static_cast<double>(media->samples.size() / 2) / kRate, media->seconds(), 0.03);
}

INSTANTIATE_TEST_SUITE_P(Codecs, RecordLossyAudio,
                         testing::Values(LossyAudioCase{"aac", "sound.mp4", "aac"},
                                         LossyAudioCase{"opus", "sound.webm", "opus"}),
                         testing_support::CaseName());

}  // namespace
}  // namespace retrace::record_test
