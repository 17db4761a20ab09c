// The page's sound driver: the module driver (audio/module_driver) with the project's
// own XM player, playing the intro's tune into the page. The tune is not carried in the
// page, which would more than double its size, but composed by the tune's own generator
// (music/), the same bytes as data/music.xm, when the intro first calls the driver:
// an intro whose sound menu is answered "no sound" never composes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/audio_sink.h"
#include "audio/module_driver.h"
#include "audio/xm_player.h"
#include "pc/sound_driver.h"

namespace retrace::host::web {

// The driver's frames as the Web Audio API takes them: 32-bit floats from -1 to 1, still
// interleaved, handed on a refresh at a time.
class FloatSink final : public audio::AudioSink {
public:
    explicit FloatSink(std::function<void(std::span<const float>)> play) : play_(std::move(play)) {}
    void write(std::span<const int16_t> samples) override;

private:
    std::function<void(std::span<const float>)> play_;
    std::vector<float> floats_;
};

class PageSoundDriver final : public pc::SoundDriver {
public:
    // `failed` hears once, in one line, why the tune cannot play; the intro then goes on
    // silent.
    PageSoundDriver(audio::AudioSink& sink, std::function<void(const std::string&)> failed);

    void call(const pc::SoundDriverCall& call, Registers& registers) override;

private:
    audio::AudioSink& sink_;
    std::function<void(const std::string&)> failed_;
    std::vector<uint8_t> module_;
    std::optional<audio::XmPlayer> music_;
    std::unique_ptr<audio::ModuleDriver> driver_;
    bool tried_ = false;
};

}  // namespace retrace::host::web
