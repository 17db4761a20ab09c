// The built-in driver: what each function does, the audio of one refresh per poll, and
// the frame arithmetic that keeps the music locked to the frames without drift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/embedded_music.h"
#include "audio/module_driver.h"
#include "audio/music_player.h"
#include "pc/machine.h"
#include "pc/vga/raster.h"

namespace retrace::audio {
namespace {

struct RecordingSink final : AudioSink {
    void write(std::span<const int16_t> samples) override {
        writes.push_back(samples.size() / kChannels);
        peak = std::max(peak, static_cast<int>(*std::max_element(samples.begin(), samples.end())));
    }
    std::vector<size_t> writes;  // frames per write
    int peak = 0;
};

class Driver : public ::testing::Test {
protected:
    static constexpr uint16_t kSegment = 0x1EFE;

    void call(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        Registers registers{function, bx, cx, dx};
        const Registers before = registers;
        driver_.call({memory_, kSegment, 0, pc::refresh_period(0x13, 0)}, registers);
        EXPECT_EQ(registers.ax, before.ax);  // the driver changes no register
        EXPECT_EQ(registers.bx, before.bx);
    }
    void start_up(uint16_t data_word) {
        memory_.poke16(kSegment, 0x000C, data_word);
        call(0, 0x0701, 0x220, 16'000);
        call(5);
        call(3, 1);
        call(1, 0x1FFF);
    }

    pc::ConventionalMemory memory_;
    // The built-in tune: libopenmpt reads it, or every test here fails at this line.
    MusicPlayer music_ = std::move(*MusicPlayer::open(embedded_music(), "the tune"));
    RecordingSink sink_;
    ModuleDriver driver_{music_, &sink_};
};

TEST_F(Driver, PlaysOneRefreshOfMusicAPollOnceStartedAndOnlyTheFadeAfterStop) {
    start_up(kSegment + 0x0B);
    EXPECT_TRUE(driver_.state().initialised);
    EXPECT_EQ(driver_.state().irq, 7);
    EXPECT_EQ(driver_.state().dma, 1);
    EXPECT_EQ(driver_.state().port, 0x220);
    EXPECT_EQ(driver_.state().music_segment, 0x1FFF);
    EXPECT_TRUE(driver_.state().looping);
    EXPECT_TRUE(sink_.writes.empty());
    for (int frame = 0; frame < 140; ++frame) call(4);
    ASSERT_EQ(sink_.writes.size(), 140u);
    for (const size_t frames : sink_.writes) EXPECT_TRUE(frames == 684 || frames == 685) << frames;
    EXPECT_GT(sink_.peak, 1'000);
    call(2);
    call(4);
    call(2);
    ASSERT_EQ(sink_.writes.size(), 141u);
    EXPECT_EQ(sink_.writes.back(), kStopFadeFrames);
}

// At the stop call the music goes on for 5 ms, faded to nothing: the samples are the
// music's own, scaled down, and the last frame is zero, so the sound ends without a step.
TEST(DriverStop, EndsOnAFadeOfTheMusicToSilence) {
    pc::ConventionalMemory memory;
    constexpr uint16_t kSegment = 0x1EFE;
    memory.poke16(kSegment, kDriverDataWord, kSegment + kDriverDataParagraphs);
    struct Samples final : AudioSink {
        void write(std::span<const int16_t> more) override {
            all.insert(all.end(), more.begin(), more.end());
        }
        std::vector<int16_t> all;
    } sink;
    Result<MusicPlayer> music = MusicPlayer::open(embedded_music(), "the tune");
    ASSERT_TRUE(music);
    ModuleDriver driver(*music, &sink);
    for (const uint16_t function : {0, 5, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2}) {
        Registers registers{function, 0, 0, 0};
        driver.call({memory, kSegment, 0, pc::refresh_period(0x13, 0)}, registers);
    }
    const size_t played = driver.state().frames_played;
    ASSERT_EQ(sink.all.size(), (played + kStopFadeFrames) * kChannels);

    Result<MusicPlayer> unfaded = MusicPlayer::open(embedded_music(), "the tune");
    ASSERT_TRUE(unfaded);
    std::vector<int16_t> music_on((played + kStopFadeFrames) * kChannels);
    unfaded->render(music_on);
    ASSERT_TRUE(
        std::equal(music_on.begin(), music_on.begin() + played * kChannels, sink.all.begin()));
    int loudest = 0;
    for (size_t i = played * kChannels; i < sink.all.size(); ++i) {
        // Never louder than the music, and at most as loud as the fade allows.
        const double left = double(sink.all.size() - i) / kChannels / kStopFadeFrames;
        EXPECT_LE(std::abs(sink.all[i]), std::abs(music_on[i]));
        EXPECT_LE(std::abs(sink.all[i]), std::abs(music_on[i]) * left * 1.2 + 1) << i;
        EXPECT_GE(sink.all[i] * music_on[i], 0) << i;
        loudest = std::max(loudest, std::abs(int{music_on[i]}));
    }
    EXPECT_GT(loudest, 1'000) << "the fade is of music that sounds";
    EXPECT_EQ(sink.all[sink.all.size() - 1], 0);
    EXPECT_EQ(sink.all[sink.all.size() - 2], 0);
}

TEST_F(Driver, StaysSilentWhenItsDataWordIsNotInPlace) {
    start_up(0x0000);
    EXPECT_FALSE(driver_.state().initialised);
    call(4);
    EXPECT_TRUE(sink_.writes.empty());
}

TEST(DriverFrames, AudioPerRefreshAddsUpWithoutDrift) {
    for (const double hz : {60.0, 70.0, 70.086, 36.5}) {
        const pc::Time period = pc::refresh_period(0x13, hz == 70.086 ? 0 : hz);
        uint64_t remainder = 0;
        uint64_t total = 0;
        const uint64_t polls = 700'000;  // about 10,000 s
        for (uint64_t i = 0; i < polls; ++i)
            total += ModuleDriver::frames_for_refresh(period, remainder);
        const auto exact = static_cast<unsigned __int128>(polls) * period * kSampleRate /
                           (static_cast<unsigned __int128>(pc::kPitHz) * pc::kOneClock);
        EXPECT_EQ(total, static_cast<uint64_t>(exact)) << hz;
    }
}

// The driver's entry is the one far address with something behind it.
TEST(DriverPlace, FarCallElsewhereIsAFaultAndAnEmptyPlaceDoesNothing) {
    pc::Machine machine(pc::MachineConfig{}, std::vector<uint8_t>(108'944, 0));
    struct Calls final : pc::Observer {
        void on_event(pc::Machine&, const pc::MachineEvent& event) override {
            if (event.kind == pc::MachineEvent::Kind::sound_call)
                registers.push_back(event.registers);
        }
        std::vector<Registers> registers;
    } calls;
    machine.add_observer(&calls);
    Registers registers{4, 0x1234, 0, 0};
    machine.far_call({0x000F, 0x1EFE}, registers);  // no driver fitted: nothing happens
    ASSERT_EQ(calls.registers.size(), 1u);
    EXPECT_EQ(calls.registers[0].bx, 0x1234);
    machine.far_call({0x00EF, 0x1EF0}, registers);  // the same linear address
    EXPECT_EQ(calls.registers.size(), 2u);
    try {
        machine.far_call({0x0010, 0x1EFE}, registers);
        FAIL() << "a far call to nothing went through";
    } catch (const pc::RunStopped& stop) {
        EXPECT_NE(std::string(stop.what()).find("1EFE:0010"), std::string::npos) << stop.what();
        EXPECT_NE(std::string(stop.what()).find("1EFE:000F"), std::string::npos) << stop.what();
    }
}

}  // namespace
}  // namespace retrace::audio
