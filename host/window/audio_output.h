// The sound device of the window: SDL pulls the driver's audio from a queue on its own
// thread. The machine writes one refresh of audio at every poll of the driver, so the
// queue's depth, sampled at each refresh, is how far the sound lags the picture.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <SDL.h>

#include "audio/audio_fifo.h"
#include "pc/machine.h"

namespace retrace::host::window {

class AudioOutput final : public pc::Observer {
public:
    // Opens the default sound device; opened() is false when there is none, and
    // error() says why.
    AudioOutput();
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool opened() const { return device_ != 0; }
    const std::string& error() const { return error_; }
    audio::AudioSink* sink() { return opened() ? fifo_.get() : nullptr; }

    // Begins playing what the driver queues.
    void start();
    void on_refresh(pc::Machine& machine, uint64_t number) override;
    // Underruns and how far behind the picture the sound was, for --pacing-report.
    void report(std::ostream& out) const;

    // What the device's thread keeps between its pulls: the queue and how far its level
    // has drifted from the aim, so that the playback rate follows the picture's.
    struct Playback {
        audio::AudioFifo* fifo = nullptr;
        double drift_frames = 0;
        std::vector<int16_t> source;
    };

private:
    static void pull(void* playback, Uint8* stream, int length);

    std::unique_ptr<audio::AudioFifo> fifo_;
    Playback playback_;
    SDL_AudioDeviceID device_ = 0;
    uint32_t device_frames_ = 0;
    std::string error_;
    bool started_ = false;
    uint64_t lag_samples_ = 0;
    double lag_sum_seconds_ = 0;
    double lag_max_seconds_ = 0;
};

}  // namespace retrace::host::window
