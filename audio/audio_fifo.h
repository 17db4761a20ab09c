// A queue between the machine, which writes one frame's audio at each poll of the sound
// driver, and a sound device that pulls blocks of it on its own thread (an SDL audio
// callback). It holds at most `capacity_frames`: a writer that gets ahead drops its
// oldest frames, so the delay behind the picture stays bounded. Output begins once
// `start_frames` are queued, so that the first pulls do not find it empty; a pull that
// finds fewer frames than it asks for after that is an underrun: the rest is silence, and
// output waits for `start_frames` again. (The end of the music is one such underrun.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "audio/audio_sink.h"

namespace retrace::audio {

class AudioFifo final : public AudioSink {
public:
    AudioFifo(size_t capacity_frames, size_t start_frames);

    // The machine's side.
    void write(std::span<const int16_t> samples) override;
    // The device's side: fills `samples` (whole frames) and returns the frames of audio
    // it found; the rest is silence.
    size_t pull(std::span<int16_t> samples);

    struct Counts {
        size_t queued_frames = 0;     // written and not yet pulled: the delay behind the writer
        uint64_t underruns = 0;       // times output ran dry once it had begun
        uint64_t dropped_frames = 0;  // overwritten before they were pulled
        uint64_t written_frames = 0;
        uint64_t pulled_frames = 0;  // audio frames handed to the device
    };
    Counts counts() const;

private:
    mutable std::mutex mutex_;
    std::vector<int16_t> ring_;  // capacity x 2 samples
    size_t capacity_frames_;
    size_t start_frames_;
    size_t read_frame_ = 0;
    size_t queued_ = 0;
    bool started_ = false;
    Counts counts_;
};

}  // namespace retrace::audio
