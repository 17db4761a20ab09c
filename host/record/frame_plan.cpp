#include "host/record/frame_plan.h"

#include "pc/vga/raster.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace retrace::host::record {
namespace {

// The grid of frames lies this share of a frame after the recording's start, so that a
// refresh as long as a frame, rounded to a tick, is not split between two (the display
// given the frame rate itself with --refresh keeps one frame to a refresh).
constexpr uint64_t kPhaseShare = 1000;

}  // namespace

Fraction native_frame_rate(double refresh_hz) {
    const AVRational rate = av_d2q(pc::refresh_rate(0x13, refresh_hz), 1 << 20);
    return {rate.num, rate.den};
}

FramePlan::FramePlan(int fps, const RecordingSpan& span, Fraction native_rate)
    : fps_(fps), native_rate_(native_rate), span_(span), frames_(static_cast<double>(fps)) {
    frames_.set_phase(span.origin + frames_.period() / kPhaseShare);
}

PlannedFrames FramePlan::frames_for(uint64_t index, pc::Time start, pc::Time end) const {
    if (native()) return {static_cast<int64_t>(index), 1, 1};
    return {static_cast<int64_t>(frames_.count_in(span_.origin, start)),
            frames_.count_in(start, end), 1};
}

int64_t FramePlan::end_pts() const {
    if (native()) return static_cast<int64_t>(span_.last - span_.first + 1);
    return static_cast<int64_t>(frames_.count_in(span_.origin, span_.end));
}

double FramePlan::seconds_at(int64_t pts) const {
    const Fraction base = time_base();
    return static_cast<double>(pts) * base.numerator / base.denominator;
}

}  // namespace retrace::host::record
