// Runs with sound through the headless host: the WAV a run writes, the trace of the
// timer and the driver calls, other music, silence with one notice, and the files and
// options refused before a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "audio/module_driver.h"
#include "host/run/headless_run.h"
#include "image/embedded_image.h"
#include "model/image_layout.h"
#include "pc/vga/raster.h"
#include "tests/scratch_folder.h"

namespace retrace::host {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A four-channel module of one looped square wave played on the first row.
std::vector<uint8_t> square_wave_mod() {
    std::vector<uint8_t> mod(1084 + 1024, 0);
    const auto put16 = [&](size_t at, uint16_t value) {  // big-endian
        mod[at] = static_cast<uint8_t>(value >> 8);
        mod[at + 1] = static_cast<uint8_t>(value);
    };
    constexpr size_t kSample1 = 20;
    put16(kSample1 + 22, 16);  // length in words
    mod[kSample1 + 25] = 64;   // volume
    put16(kSample1 + 28, 16);  // loop: the whole sample
    mod[950] = 1;              // song length
    mod[951] = 127;
    std::copy_n("M.K.", 4, mod.begin() + 1080);
    mod[1085] = 214;   // period 214, about 1 kHz through 32 samples
    mod[1086] = 0x10;  // sample 1
    for (int i = 0; i < 32; ++i) mod.push_back(i < 16 ? 0x60 : 0xA0);
    return mod;
}

class HeadlessSound : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::scratch_folder("sound-" + testing_support::current_test_label());
        std::vector<uint8_t> image(image::embedded_image().begin(), image::embedded_image().end());
        image[layout::kSoundIrq] = 7;
        std::ofstream(path("sound.img"), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Sound chosen with "1" at the menu, Space once it is polled for.
    RunOptions sound_run(const std::string& wav) const {
        RunOptions options;
        options.headless = true;
        options.image_path = path("sound.img");
        options.presses = {*parse_key_press("1@0.3"), *parse_key_press("space@pass:400")};
        options.font_path = RETRACE_DEFAULT_FONT;
        if (!wav.empty()) options.audio_out_path = path(wav);
        return options;
    }
    int run(const RunOptions& options) {
        std::ostringstream out, err;
        const int code = run_headless(options, out, err);
        err_ = err.str();
        return code;
    }

    fs::path dir_;
    std::string err_;
};

std::vector<int16_t> wav_samples(const std::vector<uint8_t>& wav) {
    std::vector<int16_t> samples;
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        samples.push_back(static_cast<int16_t>(wav[i] | wav[i + 1] << 8));
    return samples;
}

double rms(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (const int16_t s : samples) sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

TEST_F(HeadlessSound, WavHoldsOneRefreshOfMusicPerPollTheSameOnEveryRun) {
    RunOptions options = sound_run("a.wav");
    options.trace_path = path("a.jsonl");
    ASSERT_EQ(run(options), 0) << err_;
    EXPECT_EQ(err_, "");
    ASSERT_EQ(run(sound_run("b.wav")), 0) << err_;

    uint64_t polls = 0;
    std::vector<uint16_t> reloads;
    std::ifstream trace(*options.trace_path);
    for (std::string line; std::getline(trace, line);) {
        const nlohmann::json j = nlohmann::json::parse(line);
        if (j.value("event", "") == "sound_call" && j["function"] == 4) ++polls;
        if (j.value("event", "") == "timer") reloads.push_back(j["count"]);
    }
    ASSERT_GT(polls, 500u);
    // Installed: two restarts at 65,536, the second measured, then the measured reload;
    // removed: 65,536 again.
    ASSERT_GT(reloads.size(), 100u);
    EXPECT_EQ(reloads[0], 0);
    EXPECT_EQ(reloads[1], 0);
    EXPECT_EQ(reloads.back(), 0);
    EXPECT_NEAR(reloads[2], 2 * (pc::kPitHz / 70.086) * 255 / 256, 16);

    const std::vector<uint8_t> wav = file_bytes(path("a.wav"));
    const auto exact = static_cast<unsigned __int128>(polls) * pc::refresh_period(0x13, 0) *
                       48'000 / (static_cast<unsigned __int128>(pc::kPitHz) * pc::kOneClock);
    // A refresh of music per poll, and the fade at the stop call.
    EXPECT_EQ(wav.size(), 44 + 4 * (static_cast<size_t>(exact) + audio::kStopFadeFrames));
    const std::vector<int16_t> samples = wav_samples(wav);
    EXPECT_GT(rms(samples), 1'000);
    // The music ends on silence, with no step in its last millisecond.
    ASSERT_GT(samples.size(), 96u);
    EXPECT_EQ(samples.back(), 0);
    EXPECT_EQ(samples[samples.size() - 2], 0);
    int largest_step = 0;
    for (size_t i = samples.size() - 96; i < samples.size(); ++i)
        largest_step = std::max(largest_step, std::abs(samples[i] - samples[i - 2]));
    EXPECT_LE(largest_step, 64);
    EXPECT_TRUE(wav == file_bytes(path("b.wav")));
}

TEST_F(HeadlessSound, OtherMusicPlaysInsteadOfTheTune) {
    const std::vector<uint8_t> mod = square_wave_mod();
    std::ofstream(path("square.mod"), std::ios::binary)
        .write(reinterpret_cast<const char*>(mod.data()), static_cast<std::streamsize>(mod.size()));
    RunOptions options = sound_run("square.wav");
    options.music_path = path("square.mod");
    ASSERT_EQ(run(options), 0) << err_;
    ASSERT_EQ(run(sound_run("tune.wav")), 0) << err_;
    const std::vector<uint8_t> square = file_bytes(path("square.wav"));
    EXPECT_EQ(square.size(), file_bytes(path("tune.wav")).size());
    EXPECT_GT(rms(wav_samples(square)), 1'000);
    EXPECT_FALSE(square == file_bytes(path("tune.wav")));
}

TEST_F(HeadlessSound, WithNowhereForTheAudioTheRunIsSilentWithOneNotice) {
    ASSERT_EQ(run(sound_run("")), 0) << err_;
    EXPECT_EQ(err_,
              "retrace: sound is on, but no audio output was given (--audio-out FILE.wav): the "
              "intro runs silent\n");
    RunOptions refused = sound_run("");
    refused.presses[0] = *parse_key_press("4@0.3");
    ASSERT_EQ(run(refused), 0) << err_;
    EXPECT_EQ(err_, "");
}

// An image without sound has no audio to write: said before the run, with the ways to
// have sound, and no file written; --sound gives the run's copy sound.
TEST_F(HeadlessSound, StoredImageRefusesAnAudioFileUnlessSoundIsOffered) {
    RunOptions options = sound_run("stored.wav");
    options.image_path.reset();
    EXPECT_EQ(run(options), kExitUsage);
    EXPECT_NE(err_.find("--audio-out " + path("stored.wav") +
                        ": the built-in image offers no sound (its SoundIrq is 0); add --sound"),
              std::string::npos)
        << err_;
    EXPECT_NE(err_.find("--sound-irq 7"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(path("stored.wav")));

    options.sound = true;
    ASSERT_EQ(run(options), 0) << err_;
    EXPECT_GT(file_bytes(path("stored.wav")).size(), 44u);
}

TEST_F(HeadlessSound, BadMusicOrAudioPathStopsBeforeTheRun) {
    std::ofstream(path("notes.txt")) << "not music";
    struct Case {
        std::string music, wav, named;
    };
    for (const Case& c : {Case{path("missing.xm"), "", path("missing.xm")},
                          Case{path("notes.txt"), "", path("notes.txt")},
                          Case{"", path("no-folder/out.wav"), path("no-folder/out.wav")}}) {
        RunOptions options = sound_run("");
        if (!c.music.empty()) options.music_path = c.music;
        if (!c.wav.empty()) options.audio_out_path = c.wav;
        options.trace_path = path("trace.jsonl");
        EXPECT_EQ(run(options), kExitUsage) << c.named;
        EXPECT_NE(err_.find(c.named), std::string::npos) << err_;
        EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
        EXPECT_FALSE(fs::exists(path("trace.jsonl"))) << "the run began";
    }
}

}  // namespace
}  // namespace retrace::host
