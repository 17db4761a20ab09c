// A run's audio as a WAV file: RIFF, one PCM format chunk (16-bit, stereo, 48,000 Hz)
// and the data chunk, whose sizes are filled in when the file is finished. Written as
// every output is (output/output_file.h); into a pipe, where nothing can be filled in
// afterwards, the sizes say "unknown" (FFFFFFFFh), as streamed WAV files do.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "audio/audio_sink.h"
#include "output/output_file.h"
#include "refusal/refusal.h"

namespace retrace::audio {

inline constexpr uint32_t kWavHeaderBytes = 44;
inline constexpr uint32_t kWavFrameBytes = kChannels * 2;
// The RIFF sizes are 32 bits and the RIFF size counts the header after its own field:
// whole frames up to that, 6 h 12 min 49 s at 48,000 Hz.
inline constexpr uint64_t kLargestWavData =
    (uint64_t{0xFFFF'FFFF} - (kWavHeaderBytes - 8)) / kWavFrameBytes * kWavFrameBytes;

class WavWriter final : public AudioSink {
public:
    // Writes the header into `file`, opened by the caller; a file that could not be
    // created, or a header that cannot be written, is the first problem(). largest_data:
    // the most audio the file takes, in bytes.
    explicit WavWriter(output::OutputFile file, uint64_t largest_data = kLargestWavData);

    // Audio past largest_data is not written: the file is full, and problem() says so.
    void write(std::span<const int16_t> samples) override;

    // What went wrong first while writing, in one line: a write that failed (the file
    // will be removed) or the file full (it keeps what fits); the run should stop, with
    // its exit code (kExitWriteFailed).
    const std::optional<Refusal>& problem() const { return problem_; }

    // Writes the chunk sizes and puts the file in place; false when a write failed, and
    // then nothing is left of it (problem() says why). A full file is finished whole.
    bool finish();
    // Drops the file: a run that never started.
    void abandon() { file_.abandon(); }

    const std::string& path() const { return file_.name(); }
    uint64_t frames_written() const { return data_bytes_ / kWavFrameBytes; }

private:
    void fail(std::string why);  // the first problem stays

    output::OutputFile file_;
    uint64_t largest_data_;
    uint64_t data_bytes_ = 0;
    std::optional<Refusal> problem_;
};

}  // namespace retrace::audio
