// The sound driver of a run with somewhere to play: the module driver, its music loaded
// at the intro's first call to the driver rather than before the run. Loading a module
// is the longest part of a start, and an intro that never chooses sound never needs it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "audio/audio_sink.h"
#include "audio/module_driver.h"
#include "audio/music.h"
#include "pc/sound_driver.h"

namespace retrace::host {

class MusicOnFirstCall final : public pc::SoundDriver {
public:
    // `module` must outlive the driver. Music that fails to load leaves the driver
    // silent, after one call of `failed` with the reason.
    MusicOnFirstCall(std::span<const uint8_t> module, std::string name, audio::AudioSink& sink,
                     std::function<void(const std::string& reason)> failed);

    void call(const pc::SoundDriverCall& call, Registers& registers) override;

    bool loaded() const { return driver_ != nullptr; }
    bool failed() const { return failed_; }

private:
    std::span<const uint8_t> module_;
    std::string name_;
    audio::AudioSink& sink_;
    std::function<void(const std::string&)> report_failure_;
    std::unique_ptr<audio::Music> music_;
    std::unique_ptr<audio::ModuleDriver> driver_;
    bool failed_ = false;
};

}  // namespace retrace::host
