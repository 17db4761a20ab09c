// A run's audio as a WAV file: RIFF, one PCM format chunk (16-bit, stereo, 48,000 Hz)
// and the data chunk, whose sizes are filled in when the file is finished.
#pragma once

#include <cstdint>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>

#include "audio/audio_sink.h"

namespace audio {

inline constexpr uint32_t kWavHeaderBytes = 44;

struct AudioOutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class WavWriter final : public AudioSink {
public:
    // Creates the file with its header; throws AudioOutputError, naming the file, when
    // it cannot.
    explicit WavWriter(const std::string& path);

    void write(std::span<const int16_t> samples) override;
    // Writes the chunk sizes and closes the file; false when any write failed or the
    // audio outgrew what a WAV file can hold (4 GiB).
    bool finish();

    const std::string& path() const { return path_; }
    uint64_t frames_written() const { return data_bytes_ / (kChannels * 2); }

private:
    std::string path_;
    std::ofstream out_;
    uint64_t data_bytes_ = 0;
};

}  // namespace audio
