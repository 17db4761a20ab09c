#include "host/window/audio_output.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "audio/audio_sink.h"
#include "host/run/refusal.h"

namespace retrace::host::window {

namespace {

// One refresh of audio at 70 Hz is about 685 frames: start after one, hold at most four,
// so the sound never falls more than a few refreshes behind the picture.
constexpr size_t kRefreshFrames = audio::kSampleRate / 70 + 1;
constexpr size_t kQueueFrames = 4 * kRefreshFrames;
// 5 ms: a whole number of milliseconds, so a device that paces itself by the clock
// (SDL's disk writer) pulls at exactly the rate the music is made.
constexpr uint16_t kDeviceFrames = 240;

extern "C" void keep_quiet(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its own errors on standard error: eight lines when there is no sound card,
// before SDL gives back the reason, which retrace says in one. The library SDL opens for
// ALSA is the one opened here, its error handler set to say nothing; where ALSA is not
// installed there is nothing to quieten.
void quieten_alsa() {
    static const bool done = [] {
        void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (alsa == nullptr) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        const auto set_handler =
            reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"));
        if (set_handler != nullptr) set_handler(keep_quiet);
        return true;  // kept open, so that the handler stays for SDL
    }();
    (void)done;
}

// The sound device's clock and the display's are not the same clock: a device that
// plays a little slower or faster than the refreshes produce would fill the queue until
// frames are dropped, or drain it until it runs dry. So each pull takes up to 3% more or
// fewer frames than it plays, resampled to fit, steering the queue toward its aim: about
// half a refresh on average, which keeps the sound within one refresh of the picture.
// Half a refresh (the queue swings by one refresh as each poll writes), one device block,
// and a margin for the device thread waking late.
constexpr double kAimFrames = kRefreshFrames / 2.0 + kDeviceFrames + 160;
constexpr double kLargestRateChange = 0.03;
constexpr double kDriftSmoothing = 0.02;  // per pull
constexpr double kDriftForLargestChange = 400;

}  // namespace

void AudioOutput::pull(void* state, Uint8* stream, int length) {
    Playback& playback = *static_cast<Playback*>(state);
    const std::span<int16_t> out(reinterpret_cast<int16_t*>(stream),
                                 static_cast<size_t>(length) / sizeof(int16_t));
    const size_t frames = out.size() / audio::kChannels;
    const double queued = static_cast<double>(playback.fifo->counts().queued_frames);
    playback.drift_frames += kDriftSmoothing * (queued - kAimFrames - playback.drift_frames);
    const double change = std::clamp(playback.drift_frames / kDriftForLargestChange,
                                     -kLargestRateChange, kLargestRateChange);
    const size_t taken = std::max<size_t>(
        1, static_cast<size_t>(std::lround(static_cast<double>(frames) * (1 + change))));
    const std::span<int16_t> source(playback.source.data(), taken * audio::kChannels);
    const size_t found = playback.fifo->pull(source);
    if (found < taken || taken == frames) {
        // Running dry, or no change needed: play what came as it came.
        const size_t shown = std::min(found, frames);
        std::copy_n(source.begin(), shown * audio::kChannels, out.begin());
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(shown * audio::kChannels), out.end(),
                  0);
        return;
    }
    // Linear interpolation of `taken` frames onto `frames`.
    const double step =
        static_cast<double>(taken - 1) / static_cast<double>(std::max<size_t>(frames - 1, 1));
    for (size_t frame = 0; frame < frames; ++frame) {
        const double at = static_cast<double>(frame) * step;
        const size_t before = std::min(static_cast<size_t>(at), taken - 1);
        const size_t after = std::min(before + 1, taken - 1);
        const double weight = at - static_cast<double>(before);
        for (size_t channel = 0; channel < audio::kChannels; ++channel) {
            const double a = source[before * audio::kChannels + channel];
            const double b = source[after * audio::kChannels + channel];
            out[frame * audio::kChannels + channel] =
                static_cast<int16_t>(std::lround(a + (b - a) * weight));
        }
    }
}

AudioOutput::AudioOutput()
    : fifo_(std::make_unique<audio::AudioFifo>(kQueueFrames, kRefreshFrames)) {
    quieten_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error_ = SDL_GetError();
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(audio::kSampleRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(audio::kChannels);
    wanted.samples = kDeviceFrames;
    wanted.callback = pull;
    wanted.userdata = &playback_;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        error_ = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    device_frames_ = obtained.samples;
    playback_.fifo = fifo_.get();
    playback_.source.resize((static_cast<size_t>(obtained.samples) * 2 + 2) * audio::kChannels);
}

AudioOutput::~AudioOutput() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // the callback has stopped before the queue goes
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::start() {
    if (device_ != 0 && !started_) SDL_PauseAudioDevice(device_, 0);
    started_ = true;
}

void AudioOutput::on_refresh(pc::Machine&, uint64_t) {
    if (device_ == 0) return;
    const audio::AudioFifo::Counts counts = fifo_->counts();
    if (counts.pulled_frames == 0) return;  // nothing playing yet
    // What is queued, less the refresh just written, plus what the device holds.
    const double queued = static_cast<double>(counts.queued_frames) -
                          static_cast<double>(kRefreshFrames) + device_frames_;
    const double lag = std::max(0.0, queued) / audio::kSampleRate;
    ++lag_samples_;
    lag_sum_seconds_ += lag;
    lag_max_seconds_ = std::max(lag_max_seconds_, lag);
}

void AudioOutput::report(std::ostream& out) const {
    if (device_ == 0) return;
    const audio::AudioFifo::Counts counts = fifo_->counts();
    const auto ms = [](double seconds) { return std::round(seconds * 1e4) / 10; };
    note(out) << "audio: " << counts.underruns << " underruns, " << counts.dropped_frames
              << " frames dropped";
    if (lag_samples_ != 0) {
        out << "; sound behind the picture by " << ms(lag_sum_seconds_ / lag_samples_)
            << " ms on average, " << ms(lag_max_seconds_) << " ms at most";
    }
    out << "\n";
}

}  // namespace retrace::host::window
