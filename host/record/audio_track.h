// The sound of a recording laid on its picture's time line: the sound driver writes
// one refresh of music at each poll, and the track places it at the emulated time of
// the poll (silence before it, and wherever the driver was stopped), keeps only what
// falls between the recording's start and end, and fills it out with silence to its
// end, so that it starts and ends with the picture.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "audio/audio_sink.h"
#include "pc/machine.h"

namespace retrace::host::record {

// An emulated time as a sample position, 48,000 a second from power-on.
uint64_t sample_at(pc::Time time);

class AudioTrack final : public audio::AudioSink {
public:
    // Samples from `first` (a position from power-on) up to `end`, handed to `out` in
    // order; `also` (may be null) hears every sample the driver writes, as the WAV of
    // --audio-out does.
    using Output = std::function<void(std::span<const int16_t>)>;
    AudioTrack(const pc::Machine& machine, uint64_t first, uint64_t end, Output out,
               audio::AudioSink* also);

    void write(std::span<const int16_t> samples) override;
    // The silence that is left up to the end.
    void finish();

private:
    void silence_until(uint64_t position);
    void hand(std::span<const int16_t> samples, uint64_t at);

    const pc::Machine& machine_;
    uint64_t end_;
    Output out_;
    audio::AudioSink* also_;
    uint64_t written_;          // the next position the output gets
    uint64_t driver_next_ = 0;  // where the driver's next samples follow on
    bool driver_playing_ = false;
    std::vector<int16_t> silence_;
};

}  // namespace retrace::host::record
