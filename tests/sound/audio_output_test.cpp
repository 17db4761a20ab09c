// Where the driver's audio goes: the WAV file and the queue a sound device pulls from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/audio_fifo.h"
#include "audio/wav_writer.h"
#include "tests/scratch_folder.h"

namespace retrace::audio {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(WavWriter, WritesPcmStereoWithTheSizesFilledInAtTheEnd) {
    const fs::path folder = testing_support::scratch_folder("wav-writer");
    const fs::path path = folder / "out.wav";
    WavWriter wav{output::OutputFile(path.string())};
    const std::vector<int16_t> first = {1, -1, 0x1234, -32768};
    const std::vector<int16_t> second = {32767, 2};
    wav.write(first);
    wav.write(second);
    EXPECT_EQ(wav.frames_written(), 3u);
    ASSERT_TRUE(wav.finish());

    const std::vector<uint8_t> bytes = file_bytes(path);
    ASSERT_EQ(bytes.size(), 44u + 12);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(le32(bytes, 4), 36u + 12);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(bytes, 16), 16u);       // format chunk size
    EXPECT_EQ(le16(bytes, 20), 1);         // PCM
    EXPECT_EQ(le16(bytes, 22), 2);         // channels
    EXPECT_EQ(le32(bytes, 24), 48'000u);   // frames a second
    EXPECT_EQ(le32(bytes, 28), 192'000u);  // bytes a second
    EXPECT_EQ(le16(bytes, 32), 4);         // bytes a frame
    EXPECT_EQ(le16(bytes, 34), 16);        // bits a sample
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(le32(bytes, 40), 12u);
    const std::vector<uint8_t> samples(bytes.begin() + 44, bytes.end());
    EXPECT_EQ(samples, (std::vector<uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80, 0xFF,
                                             0x7F, 0x02, 0x00}));
    fs::remove_all(folder);
}

TEST(WavWriter, PathThatCannotBeWrittenIsAnErrorNamingIt) {
    WavWriter wav{output::OutputFile("/nonexistent-folder/run.wav")};
    ASSERT_TRUE(wav.problem()) << "no error";
    EXPECT_EQ(wav.problem()->message,
              "cannot create /nonexistent-folder/run.wav: No such file or directory");
}

// Before it would pass the format's 4 GiB (here a few frames), the file takes what fits in
// whole frames, says it is full, and is finished as a correct WAV of that.
TEST(WavWriter, StopsWholeAtItsLargestSize) {
    const fs::path folder = testing_support::scratch_folder("wav-full");
    const fs::path path = folder / "out.wav";
    WavWriter wav(output::OutputFile(path.string()), 3 * kWavFrameBytes + 3);
    wav.write(std::vector<int16_t>{1, 2, 3, 4});
    EXPECT_FALSE(wav.problem());
    wav.write(std::vector<int16_t>{5, 6, 7, 8});
    ASSERT_TRUE(wav.problem());
    EXPECT_EQ(wav.problem()->exit_code, kExitWriteFailed);
    EXPECT_EQ(wav.problem()->message,
              "the audio file " + path.string() +
                  " is full: a WAV file holds at most 4 GiB, 6 h 12 min 49 s of "
                  "48,000 Hz 16-bit stereo");
    EXPECT_EQ(wav.frames_written(), 3u);
    ASSERT_TRUE(wav.finish());
    const std::vector<uint8_t> bytes = file_bytes(path);
    ASSERT_EQ(bytes.size(), 44u + 12);
    EXPECT_EQ(le32(bytes, 4), 36u + 12);
    EXPECT_EQ(le32(bytes, 40), 12u);
    EXPECT_EQ(le16(bytes, 44 + 10), 6);
    fs::remove_all(folder);
}

// Into a pipe nothing can be filled in at the end: the header says the sizes are unknown.
TEST(WavWriter, StreamsIntoAPipeWithSizesUnknown) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    {
        WavWriter wav{output::OutputFile("/proc/self/fd/" + std::to_string(ends[1]))};
        wav.write(std::vector<int16_t>{0x0102, 0x0304});
        ASSERT_TRUE(wav.finish());
    }
    ::close(ends[1]);
    std::vector<uint8_t> bytes(64);
    const ssize_t count = ::read(ends[0], bytes.data(), bytes.size());
    ::close(ends[0]);
    ASSERT_EQ(count, 44 + 4);
    bytes.resize(static_cast<size_t>(count));
    EXPECT_EQ(le32(bytes, 4), 0xFFFF'FFFFu);
    EXPECT_EQ(le32(bytes, 40), 0xFFFF'FFFFu);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()),
              (std::vector<uint8_t>{0x02, 0x01, 0x04, 0x03}));
}

std::vector<int16_t> frames(int first, int count) {
    std::vector<int16_t> samples;
    for (int i = first; i < first + count; ++i) {
        samples.push_back(static_cast<int16_t>(i));
        samples.push_back(static_cast<int16_t>(-i));
    }
    return samples;
}

TEST(AudioFifo, StartsOnceEnoughIsQueuedAndHandsFramesOnInOrder) {
    AudioFifo fifo(100, 10);
    fifo.write(frames(1, 6));
    std::vector<int16_t> block(8);
    EXPECT_EQ(fifo.pull(block), 0u);  // 6 of the 10 frames it waits for: silence, no underrun
    EXPECT_EQ(block, std::vector<int16_t>(8, 0));
    EXPECT_EQ(fifo.counts().underruns, 0u);
    fifo.write(frames(7, 6));
    EXPECT_EQ(fifo.pull(block), 4u);
    EXPECT_EQ(block, frames(1, 4));
    EXPECT_EQ(fifo.pull(block), 4u);
    EXPECT_EQ(block, frames(5, 4));
    EXPECT_EQ(fifo.counts().queued_frames, 4u);
}

TEST(AudioFifo, RunningDryIsOneUnderrunAndOutputWaitsToRefill) {
    AudioFifo fifo(100, 4);
    fifo.write(frames(1, 5));
    std::vector<int16_t> block(6);
    EXPECT_EQ(fifo.pull(block), 3u);
    EXPECT_EQ(fifo.pull(block), 2u);  // short: the rest is silence
    EXPECT_EQ(block, (std::vector<int16_t>{4, -4, 5, -5, 0, 0}));
    EXPECT_EQ(fifo.pull(block), 0u);
    EXPECT_EQ(fifo.counts().underruns, 1u);
    fifo.write(frames(6, 2));
    EXPECT_EQ(fifo.pull(block), 0u);  // 2 of 4: still refilling
    fifo.write(frames(8, 2));
    EXPECT_EQ(fifo.pull(block), 3u);
    EXPECT_EQ(block, frames(6, 3));
}

TEST(AudioFifo, WriterThatGetsAheadDropsTheOldestFrames) {
    AudioFifo fifo(5, 1);
    fifo.write(frames(1, 8));
    std::vector<int16_t> block(10);
    EXPECT_EQ(fifo.pull(block), 5u);
    EXPECT_EQ(block, frames(4, 5));
    EXPECT_EQ(fifo.counts().dropped_frames, 3u);
}

}  // namespace
}  // namespace retrace::audio
