// The intro's own tune and the player: long enough, the same every time, looping with
// no seam, rebuilt byte for byte by its generator; music that cannot be played is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/audio_sink.h"
#include "audio/embedded_music.h"
#include "audio/music_file.h"
#include "audio/music_player.h"
#include "tests/scratch_folder.h"

namespace retrace::audio {
namespace {

namespace fs = std::filesystem;

std::vector<int16_t> render_seconds(MusicPlayer& player, double seconds) {
    std::vector<int16_t> samples(static_cast<size_t>(seconds * kSampleRate) * kChannels);
    player.render(samples);
    return samples;
}

// The quietest 20 ms of the samples, in dB of full scale.
double quietest_window_db(const std::vector<int16_t>& samples) {
    constexpr size_t kWindow = kSampleRate / 50 * kChannels;
    double quietest = 1e9;
    for (size_t start = 0; start + kWindow <= samples.size(); start += kWindow / 2) {
        double sum = 0;
        for (size_t i = start; i < start + kWindow; ++i) sum += double(samples[i]) * samples[i];
        quietest = std::min(quietest, 10 * std::log10(sum / kWindow / (32768.0 * 32768.0) + 1e-12));
    }
    return quietest;
}

TEST(Tune, LastsOverAMinuteAndSoundsTheSameOnEveryRun) {
    Result<MusicPlayer> first = MusicPlayer::open(embedded_music(), "the tune");
    Result<MusicPlayer> second = MusicPlayer::open(embedded_music(), "the tune");
    ASSERT_TRUE(first && second);
    EXPECT_GE(first->duration_seconds(), 60.0);
    EXPECT_EQ(first->title(), "retrace");
    const std::vector<int16_t> a = render_seconds(*first, 4);
    EXPECT_EQ(a, render_seconds(*second, 4));
    EXPECT_GT(quietest_window_db(std::vector<int16_t>(a.begin() + a.size() / 2, a.end())), -60);
}

TEST(Tune, LoopsOnWithoutAGapAndStopsAtTheEndWhenPlayedOnce) {
    Result<MusicPlayer> looping = MusicPlayer::open(embedded_music(), "the tune");
    ASSERT_TRUE(looping);
    looping->set_looping(true);
    const double length = looping->duration_seconds();
    render_seconds(*looping, length - 1);
    const std::vector<int16_t> seam = render_seconds(*looping, 2);
    EXPECT_GT(quietest_window_db(seam), -45) << "a quiet spot where the song starts over";

    Result<MusicPlayer> once = MusicPlayer::open(embedded_music(), "the tune");
    ASSERT_TRUE(once);
    once->set_looping(false);
    render_seconds(*once, length - 1);
    std::vector<int16_t> tail(2 * kSampleRate * kChannels);
    const size_t frames = once->render(tail);
    EXPECT_NEAR(static_cast<double>(frames) / kSampleRate, 1.0, 0.01);
}

TEST(Tune, GeneratorRebuildsTheCommittedModuleByteForByte) {
    const fs::path folder = testing_support::scratch_folder("rebuilt-music");
    const fs::path rebuilt = folder / "music.xm";
    ASSERT_EQ(std::system((std::string(RETRACE_MAKE_MUSIC) + " " + rebuilt.string()).c_str()), 0);
    auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>());
    };
    const std::vector<char> committed = bytes(RETRACE_MUSIC_MODULE);
    EXPECT_FALSE(committed.empty());
    EXPECT_TRUE(bytes(rebuilt) == committed) << "data/music.xm is not what tools/music writes";
    const auto embedded = embedded_music();
    EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), committed.begin(), committed.end(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
    fs::remove_all(folder);
}

TEST(Music, FilePastTheLimitIsRefusedBeforeItFillsMemory) {
    const fs::path folder = testing_support::scratch_folder("huge-tune");
    const fs::path huge = folder / "tune.xm";
    std::ofstream(huge, std::ios::binary) << "x";
    fs::resize_file(huge, 3'000'000'000);  // sparse: takes no disk space
    const std::vector<std::pair<std::string, std::string>> cases = {
        {huge.string(),
         "the music file " + huge.string() + " is 3000000000 bytes, larger than 64 MiB"},
        {"/dev/zero", "the music file /dev/zero is larger than 64 MiB"},
        // A folder has a size of its own, which is no music's.
        {fs::temp_directory_path().string(),
         "the music file " + fs::temp_directory_path().string() + " is a folder"}};
    for (const auto& [path, message] : cases) {
        const Result<std::vector<uint8_t>> file = read_music_file(path);
        ASSERT_FALSE(file) << path << " read";
        EXPECT_EQ(file.refusal().message, message);
        EXPECT_EQ(file.refusal().exit_code, 2);
    }
    fs::remove_all(folder);
}

TEST(Music, FileThatIsMissingOrNotMusicIsNamed) {
    const Result<std::vector<uint8_t>> missing = read_music_file("/nonexistent/tune.xm");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.refusal().message.find("/nonexistent/tune.xm"), std::string::npos);
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c'};
    const Result<MusicPlayer> player = MusicPlayer::open(text, "notes.txt");
    ASSERT_FALSE(player);
    EXPECT_NE(player.refusal().message.find("notes.txt"), std::string::npos);
    const std::optional<Refusal> header = check_music_header(text, "notes.txt");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->message, "notes.txt is not music that libopenmpt can play");
}

}  // namespace
}  // namespace retrace::audio
