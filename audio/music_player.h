// A tracker module played through libopenmpt: the music the sound driver renders, at
// kSampleRate, the same samples on every run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>

#include "audio/music.h"
#include "refusal/refusal.h"

namespace openmpt {
class module;
}

namespace retrace::audio {

// A refusal, naming `name`, unless the bytes begin as a module libopenmpt reads: a look
// at the header only, far quicker than loading the module.
std::optional<Refusal> check_music_header(std::span<const uint8_t> module, const std::string& name);

class MusicPlayer final : public Music {
public:
    // The module's player; refused, naming `name`, when libopenmpt does not read it.
    static Result<MusicPlayer> open(std::span<const uint8_t> module, const std::string& name);
    ~MusicPlayer() override;
    MusicPlayer(MusicPlayer&&) noexcept;
    MusicPlayer& operator=(MusicPlayer&&) noexcept;

    void set_looping(bool looping) override;
    void restart() override;
    size_t render(std::span<int16_t> samples) override;
    double duration_seconds() const override;
    std::string title() const override;

private:
    MusicPlayer();

    // What libopenmpt has to say while loading and playing. The module keeps a reference
    // to it and stays put itself: both are held apart, so that the player can move.
    std::unique_ptr<std::ostringstream> log_;
    std::unique_ptr<openmpt::module> module_;
};

}  // namespace retrace::audio
