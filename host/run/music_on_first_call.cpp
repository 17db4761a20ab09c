#include "host/run/music_on_first_call.h"

#include <utility>

#include "host/run/music_library.h"

namespace retrace::host {

MusicOnFirstCall::MusicOnFirstCall(std::span<const uint8_t> module, std::string name,
                                   audio::AudioSink& sink,
                                   std::function<void(const std::string& reason)> failed)
    : module_(module), name_(std::move(name)), sink_(sink), report_failure_(std::move(failed)) {}

void MusicOnFirstCall::call(const pc::SoundDriverCall& call, Registers& registers) {
    if (!driver_ && !failed_) {
        Result<std::unique_ptr<audio::Music>> music = open_module(module_, name_);
        if (music) {
            music_ = std::move(*music);
            driver_ = std::make_unique<audio::ModuleDriver>(*music_, &sink_);
        } else {
            failed_ = true;
            report_failure_(music.refusal().message);
        }
    }
    if (driver_) driver_->call(call, registers);
}

}  // namespace retrace::host
