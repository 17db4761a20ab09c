#include "audio/audio_fifo.h"

#include <algorithm>

namespace retrace::audio {

AudioFifo::AudioFifo(size_t capacity_frames, size_t start_frames)
    : ring_(std::max<size_t>(capacity_frames, 1) * kChannels),
      capacity_frames_(std::max<size_t>(capacity_frames, 1)),
      start_frames_(std::min(start_frames, std::max<size_t>(capacity_frames, 1))) {}

void AudioFifo::write(std::span<const int16_t> samples) {
    const std::lock_guard lock(mutex_);
    const size_t frames = samples.size() / kChannels;
    counts_.written_frames += frames;
    for (size_t frame = 0; frame < frames; ++frame) {
        if (queued_ == capacity_frames_) {
            read_frame_ = (read_frame_ + 1) % capacity_frames_;
            --queued_;
            ++counts_.dropped_frames;
        }
        const size_t at = (read_frame_ + queued_) % capacity_frames_;
        ring_[at * kChannels] = samples[frame * kChannels];
        ring_[at * kChannels + 1] = samples[frame * kChannels + 1];
        ++queued_;
    }
    if (queued_ >= start_frames_) started_ = true;
}

size_t AudioFifo::pull(std::span<int16_t> samples) {
    const std::lock_guard lock(mutex_);
    const size_t wanted = samples.size() / kChannels;
    const size_t found = started_ ? std::min(wanted, queued_) : 0;
    for (size_t frame = 0; frame < found; ++frame) {
        samples[frame * kChannels] = ring_[read_frame_ * kChannels];
        samples[frame * kChannels + 1] = ring_[read_frame_ * kChannels + 1];
        read_frame_ = (read_frame_ + 1) % capacity_frames_;
    }
    queued_ -= found;
    std::fill(samples.begin() + static_cast<std::ptrdiff_t>(found * kChannels), samples.end(), 0);
    if (started_ && found < wanted) {
        ++counts_.underruns;
        started_ = false;
    }
    counts_.pulled_frames += found;
    return found;
}

AudioFifo::Counts AudioFifo::counts() const {
    const std::lock_guard lock(mutex_);
    Counts counts = counts_;
    counts.queued_frames = queued_;
    return counts;
}

}  // namespace retrace::audio
