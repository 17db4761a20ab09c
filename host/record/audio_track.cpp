#include "host/record/audio_track.h"

#include <algorithm>

namespace retrace::host::record {
namespace {

// Samples that follow the last ones later than this start anew at their own time: the
// driver was stopped and started again. A poll comes once a refresh, at most one refresh
// late against the samples it follows.
constexpr uint64_t kRestartGap = audio::kSampleRate / 20;

}  // namespace

uint64_t sample_at(pc::Time time) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(time) * audio::kSampleRate /
                                 pc::kTicksPerSecond);
}

AudioTrack::AudioTrack(const pc::Machine& machine, uint64_t first, uint64_t end, Output out,
                       audio::AudioSink* also)
    : machine_(machine), end_(std::max(first, end)), out_(std::move(out)), also_(also),
      written_(first), silence_(audio::kSampleRate / 10 * audio::kChannels, 0) {}

void AudioTrack::write(std::span<const int16_t> samples) {
    if (also_ != nullptr) also_->write(samples);
    const uint64_t now = sample_at(machine_.now());
    if (!driver_playing_ || now > driver_next_ + kRestartGap)
        driver_next_ = std::max(now, driver_next_);
    driver_playing_ = true;
    const uint64_t at = driver_next_;
    driver_next_ += samples.size() / audio::kChannels;
    hand(samples, at);
}

void AudioTrack::hand(std::span<const int16_t> samples, uint64_t at) {
    const uint64_t frames = samples.size() / audio::kChannels;
    // What lies before the output's next position (before the start) or past the end
    // is left out.
    uint64_t skip = written_ > at ? written_ - at : 0;
    if (skip >= frames) return;
    silence_until(at + skip);
    const uint64_t room = end_ > written_ ? end_ - written_ : 0;
    const uint64_t count = std::min(frames - skip, room);
    if (count == 0) return;
    out_(samples.subspan(skip * audio::kChannels, count * audio::kChannels));
    written_ += count;
}

void AudioTrack::silence_until(uint64_t position) {
    position = std::min(position, end_);
    while (written_ < position) {
        const uint64_t count =
            std::min<uint64_t>(position - written_, silence_.size() / audio::kChannels);
        out_(std::span<const int16_t>(silence_.data(), count * audio::kChannels));
        written_ += count;
    }
}

void AudioTrack::finish() { silence_until(end_); }

}  // namespace retrace::host::record
