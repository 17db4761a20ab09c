// A tracker module played through libopenmpt: the music the sound driver renders, at
// kSampleRate, the same samples on every run.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <sstream>
#include <string>

#include "audio/music.h"
#include "audio/music_file.h"

namespace openmpt {
class module;
}

namespace retrace::audio {

// Throws MusicError, naming `name`, unless the bytes begin as a module libopenmpt reads:
// a look at the header only, far quicker than loading the module.
void check_music_header(std::span<const uint8_t> module, const std::string& name);

class MusicPlayer final : public Music {
public:
    // Throws MusicError, naming `name`, when libopenmpt does not read the module.
    MusicPlayer(std::span<const uint8_t> module, const std::string& name);
    ~MusicPlayer() override;
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    void set_looping(bool looping) override;
    void restart() override;
    size_t render(std::span<int16_t> samples) override;
    double duration_seconds() const override;
    std::string title() const override;

private:
    std::ostringstream log_;  // what libopenmpt has to say while loading and playing
    std::unique_ptr<openmpt::module> module_;
};

}  // namespace retrace::audio
