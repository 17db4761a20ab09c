// Music the sound driver plays: a module rendered as 16-bit stereo at kSampleRate, once
// through or looping from its restart position. libopenmpt's player (audio/music_player)
// and the project's own XM player (audio/xm_player) both are one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace retrace::audio {

class Music {
public:
    virtual ~Music() = default;

    // Forever, jumping back to the song's restart position at its end, or once through.
    virtual void set_looping(bool looping) = 0;
    // Back to the start of the song, every voice silent.
    virtual void restart() = 0;
    // Fills whole stereo frames of `samples`; returns the frames of music, fewer than
    // asked for only at the end of a song that does not loop (the rest is silence).
    virtual size_t render(std::span<int16_t> samples) = 0;

    virtual double duration_seconds() const = 0;  // once through
    virtual std::string title() const = 0;
};

}  // namespace retrace::audio
