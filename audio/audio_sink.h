// Where the sound driver's audio goes: 16-bit signed stereo, left and right samples
// interleaved, at kSampleRate. A host gives the driver a sink: a WAV file, a queue that
// feeds the sound device, or none for a silent run.
#pragma once

#include <cstdint>
#include <span>

namespace retrace::audio {

inline constexpr uint32_t kSampleRate = 48'000;
inline constexpr uint32_t kChannels = 2;

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Whole stereo frames: an even number of samples, left first.
    virtual void write(std::span<const int16_t> samples) = 0;
};

}  // namespace retrace::audio
