// The driver of a run with somewhere to play: its music loaded at the first call, the
// same audio as a driver whose music was loaded before, and music that does not load
// told once and silent.
#include "host/run/music_on_first_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/embedded_music.h"
#include "audio/music_player.h"
#include "pc/vga/raster.h"

namespace retrace::host {
namespace {

struct KeptSamples final : audio::AudioSink {
    void write(std::span<const int16_t> written) override {
        samples.insert(samples.end(), written.begin(), written.end());
    }
    std::vector<int16_t> samples;
};

constexpr uint16_t kSegment = 0x1EFE;

// Start-up as the intro calls it, then polls.
void play(pc::SoundDriver& driver, pc::ConventionalMemory& memory, int polls) {
    memory.poke16(kSegment, 0x000C, kSegment + 0x0B);
    const std::vector<Registers> calls = {
        {0, 0x0701, 0x220, 16'000}, {5, 0, 0, 0}, {3, 1, 0, 0}, {1, 0x1FFF, 0, 0}};
    const pc::SoundDriverCall call{memory, kSegment, 0, pc::refresh_period(0x13, 0)};
    for (Registers registers : calls) driver.call(call, registers);
    for (int i = 0; i < polls; ++i) {
        Registers poll{4, 0, 0, 0};
        driver.call(call, poll);
    }
}

TEST(MusicOnFirstCall, LoadsAtTheFirstCallAndPlaysWhatALoadedDriverPlays) {
    pc::ConventionalMemory memory;
    KeptSamples deferred_out, loaded_out;
    std::vector<std::string> failures;
    MusicOnFirstCall deferred(audio::embedded_music(), "the tune", deferred_out,
                              [&](const std::string& reason) { failures.push_back(reason); });
    EXPECT_FALSE(deferred.loaded());
    play(deferred, memory, 100);
    EXPECT_TRUE(deferred.loaded());
    EXPECT_FALSE(deferred.failed());

    Result<audio::MusicPlayer> music =
        audio::MusicPlayer::open(audio::embedded_music(), "the tune");
    ASSERT_TRUE(music);
    audio::ModuleDriver loaded(*music, &loaded_out);
    play(loaded, memory, 100);
    EXPECT_GT(deferred_out.samples.size(), 100u * 684 * 2 - 1);
    EXPECT_TRUE(deferred_out.samples == loaded_out.samples);
    EXPECT_TRUE(failures.empty());
}

TEST(MusicOnFirstCall, MusicThatDoesNotLoadIsToldOnceAndStaysSilent) {
    pc::ConventionalMemory memory;
    KeptSamples out;
    std::vector<std::string> failures;
    const std::string text = "these bytes are no module at all";
    MusicOnFirstCall driver({reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                            "notes.txt", out,
                            [&](const std::string& reason) { failures.push_back(reason); });
    play(driver, memory, 20);
    EXPECT_TRUE(driver.failed());
    EXPECT_FALSE(driver.loaded());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("notes.txt"), std::string::npos) << failures[0];
    EXPECT_TRUE(out.samples.empty());
}

}  // namespace
}  // namespace retrace::host
