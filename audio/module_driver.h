// The sound driver that plays a music module, fitted at the driver's entry: it answers
// the six functions of the intro's calling convention and plays a tracker module, one
// frame of audio per poll, so the music keeps step with the frames however long each
// lasts.
//
// Function (AX), registers and what this driver makes of them:
//   0  init     BH interrupt line, BL DMA channel, CX port, DX the card's mixing rate.
//               The driver finds its data through the word at 000Ch of its segment; it
//               plays only when that word names the paragraph 0Bh above its start, where
//               its data lies.
//   5  prepare  the music back to the start of the song
//   3  mode     BX = 1: loop the song for ever (from its restart position); 0: once
//   1  start    BX the segment of the music data; this driver plays its own module
//   4  poll     renders one refresh of the display's worth of audio into the sink
//   2  stop     no more audio: the music does not end dead, with a click, but goes on
//               for kStopFadeFrames more, faded by a raised cosine to silence
// Other functions are ignored. No register is changed.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/audio_sink.h"
#include "audio/music.h"
#include "pc/sound_driver.h"

namespace retrace::audio {

inline constexpr uint16_t kDriverDataParagraphs = 0x0B;
inline constexpr uint16_t kDriverDataWord = 0x000C;
// The fade at the stop call: 5 ms, ending on a frame of zeros.
inline constexpr uint32_t kStopFadeFrames = kSampleRate / 200;

class ModuleDriver final : public pc::SoundDriver {
public:
    struct State {
        bool initialised = false;  // function 0 came with the data word in place
        uint8_t irq = 0;
        uint8_t dma = 0;
        uint16_t port = 0;
        uint16_t mixing_hz = 0;
        uint16_t data_segment = 0;   // the word at 000Ch as function 0 found it
        uint16_t music_segment = 0;  // function 1's BX
        bool looping = false;
        bool playing = false;
        uint64_t polls = 0;          // function 4 calls while playing
        uint64_t frames_played = 0;  // stereo frames the polls have played (into the sink, if any)
        uint64_t clock_remainder = 0;  // of the frame arithmetic, so no sample drifts
    };

    // Plays `music` into `sink`; with no sink the calls are answered and nothing sounds.
    ModuleDriver(Music& music, AudioSink* sink);

    void call(const pc::SoundDriverCall& call, Registers& registers) override;

    const State& state() const { return state_; }

    // The stereo frames of one refresh of `refresh_period` at kSampleRate, carrying the
    // fraction over in `remainder`: after n polls, n x period x rate rounded down.
    static uint64_t frames_for_refresh(pc::Time refresh_period, uint64_t& remainder);

private:
    void poll(pc::Time refresh_period);
    void fade_out();

    Music& music_;
    AudioSink* sink_;
    State state_;
    std::vector<int16_t> buffer_;
};

}  // namespace retrace::audio
