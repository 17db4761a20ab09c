#include "host/record/gif_timing.h"

#include <cmath>

namespace retrace::host::record {

constexpr int64_t kShortestGifDelay = 2;  // hundredths of a second

namespace {

int64_t hundredths(double seconds) { return std::llround(seconds * 100); }

}  // namespace

std::optional<GifFrame> GifTiming::begin(uint64_t picture, double seconds) {
    const int64_t start = hundredths(seconds);
    if (!showing_) {
        showing_ = GifFrame{picture, start, 0};
        return std::nullopt;
    }
    if (start - showing_->start < kShortestGifDelay) {
        // Too short to be seen: the new picture takes the old one's place.
        showing_->picture = picture;
        return std::nullopt;
    }
    showing_->delay = start - showing_->start;
    std::optional<GifFrame> out = settled_;
    settled_ = showing_;
    showing_ = GifFrame{picture, start, 0};
    return out;
}

bool GifTiming::holds(uint64_t picture) const {
    return (settled_ && settled_->picture == picture) || (showing_ && showing_->picture == picture);
}

std::vector<GifFrame> GifTiming::finish(double seconds) {
    std::vector<GifFrame> out;
    if (!showing_) {
        if (settled_) out.push_back(*settled_);
        return out;
    }
    const int64_t end = hundredths(seconds);
    showing_->delay = end - showing_->start;
    if (showing_->delay < kShortestGifDelay && settled_) {
        // The last picture takes what it lacks from the one before, or its whole time.
        const int64_t lacking = kShortestGifDelay - showing_->delay;
        if (settled_->delay - lacking >= kShortestGifDelay) {
            settled_->delay -= lacking;
            showing_->start -= lacking;
            showing_->delay = kShortestGifDelay;
        } else {
            showing_->start = settled_->start;
            showing_->delay = end - settled_->start;
            settled_.reset();
        }
    }
    if (showing_->delay < kShortestGifDelay) showing_->delay = kShortestGifDelay;
    if (settled_) out.push_back(*settled_);
    out.push_back(*showing_);
    settled_.reset();
    showing_.reset();
    return out;
}

}  // namespace retrace::host::record
