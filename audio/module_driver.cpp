#include "audio/module_driver.h"

#include <cmath>
#include <numbers>

namespace retrace::audio {

namespace {

enum Function : uint16_t { kInit = 0, kStart = 1, kStop = 2, kMode = 3, kPoll = 4, kPrepare = 5 };

constexpr uint64_t kClockUnitsPerSecond = uint64_t{pc::kPitHz} * pc::kOneClock;

}  // namespace

ModuleDriver::ModuleDriver(Music& music, AudioSink* sink) : music_(music), sink_(sink) {}

uint64_t ModuleDriver::frames_for_refresh(pc::Time refresh_period, uint64_t& remainder) {
    // In 128 bits: a display of a few refreshes a minute would overflow 64.
    const unsigned __int128 total =
        static_cast<unsigned __int128>(refresh_period) * kSampleRate + remainder;
    remainder = static_cast<uint64_t>(total % kClockUnitsPerSecond);
    return static_cast<uint64_t>(total / kClockUnitsPerSecond);
}

void ModuleDriver::call(const pc::SoundDriverCall& call, Registers& registers) {
    switch (registers.ax) {
        case kInit:
            state_.irq = static_cast<uint8_t>(registers.bx >> 8);
            state_.dma = static_cast<uint8_t>(registers.bx);
            state_.port = registers.cx;
            state_.mixing_hz = registers.dx;
            state_.data_segment = call.memory.peek16(call.segment, kDriverDataWord);
            state_.initialised =
                state_.data_segment == static_cast<uint16_t>(call.segment + kDriverDataParagraphs);
            break;
        case kPrepare: music_.restart(); break;
        case kMode:
            state_.looping = registers.bx == 1;
            music_.set_looping(state_.looping);
            break;
        case kStart:
            state_.music_segment = registers.bx;
            state_.playing = state_.initialised;
            break;
        case kPoll:
            if (state_.playing) poll(call.refresh_period);
            break;
        case kStop:
            if (state_.playing) fade_out();
            state_.playing = false;
            break;
        default: break;
    }
}

void ModuleDriver::poll(pc::Time refresh_period) {
    ++state_.polls;
    const uint64_t frames = frames_for_refresh(refresh_period, state_.clock_remainder);
    state_.frames_played += frames;
    if (sink_ == nullptr) return;
    buffer_.resize(frames * kChannels);
    music_.render(buffer_);
    sink_->write(buffer_);
}

void ModuleDriver::fade_out() {
    if (sink_ == nullptr) return;
    buffer_.resize(size_t{kStopFadeFrames} * kChannels);
    music_.render(buffer_);
    for (uint32_t frame = 0; frame < kStopFadeFrames; ++frame) {
        const double gain = 0.5 * (1 + std::cos(std::numbers::pi * (frame + 1) / kStopFadeFrames));
        for (uint32_t channel = 0; channel < kChannels; ++channel) {
            int16_t& sample = buffer_[size_t{frame} * kChannels + channel];
            sample = static_cast<int16_t>(std::lround(sample * gain));
        }
    }
    sink_->write(buffer_);
}

}  // namespace retrace::audio
