#include "host/web/page_sound.h"

#include "music/song.h"

namespace retrace::host::web {

void FloatSink::write(std::span<const int16_t> samples) {
    floats_.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) floats_[i] = static_cast<float>(samples[i]) / 32768;
    play_(floats_);
}

PageSoundDriver::PageSoundDriver(audio::AudioSink& sink,
                                 std::function<void(const std::string&)> failed)
    : sink_(sink), failed_(std::move(failed)) {}

void PageSoundDriver::call(const pc::SoundDriverCall& call, Registers& registers) {
    if (!tried_) {
        tried_ = true;
        module_ = music::encode_xm(music::compose_song());
        Result<audio::XmPlayer> loaded = audio::XmPlayer::load(module_);
        if (loaded) {
            music_.emplace(std::move(*loaded));
            driver_ = std::make_unique<audio::ModuleDriver>(*music_, &sink_);
        } else {
            failed_("the intro's tune cannot play: " + loaded.refusal().message);
        }
    }
    if (driver_) driver_->call(call, registers);
}

}  // namespace retrace::host::web
