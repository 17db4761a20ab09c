#include "host/record/frame_plan.h"

namespace host::record {
namespace {

// The grid of frames lies this share of a frame after the recording's start, so that a
// refresh as long as a frame, rounded to a tick, is not split between two (the display
// given the frame rate itself with --refresh keeps one frame to a refresh).
constexpr uint64_t kPhaseShare = 1000;

}  // namespace

FramePlan::FramePlan(int fps, pc::Time origin)
    : fps_(fps), origin_(origin), frames_(static_cast<double>(fps)) {
    frames_.set_phase(origin + frames_.period() / kPhaseShare);
}

int FramePlan::time_base_denominator() const {
    return native() ? static_cast<int>(pc::kPitHz) : fps_;
}

int64_t FramePlan::clocks_since_origin(pc::Time at) const {
    const pc::Time since = at > origin_ ? at - origin_ : 0;
    return static_cast<int64_t>((since + pc::kOneClock / 2) >> pc::kFractionBits);
}

PlannedFrames FramePlan::frames_for(pc::Time start, pc::Time end) const {
    if (native()) {
        const int64_t first = clocks_since_origin(start);
        return {first, 1, clocks_since_origin(end) - first};
    }
    return {static_cast<int64_t>(frames_.count_in(origin_, start)), frames_.count_in(start, end),
            1};
}

int64_t FramePlan::end_pts(pc::Time end) const {
    if (native()) return clocks_since_origin(end);
    return static_cast<int64_t>(frames_.count_in(origin_, end));
}

double FramePlan::seconds(pc::Time end) const {
    return static_cast<double>(end_pts(end)) / time_base_denominator();
}

}  // namespace host::record
