#include "host/record/recorder.h"

#include <algorithm>

#include "host/record/interruption.h"

namespace retrace::host::record {

Recorder::Recorder(const RecordingSpan& span, const FramePlan& plan, const FramePainter& painter,
                   ScreenPicture& picture, FramePipeline& pipeline, Progress& progress, bool gif)
    : span_(span), plan_(plan), painter_(painter), picture_(picture),
      frames_(painter.frame_size().width, painter.frame_size().height, painter.pixel_format()),
      pipeline_(pipeline), progress_(progress), gif_(gif) {}

void Recorder::stop(pc::Machine& machine) {
    if (stopped_) return;
    stopped_ = true;
    machine.request_stop();
}

void Recorder::on_refresh(pc::Machine& machine, uint64_t number) {
    const pc::Time start = last_end_;
    last_end_ = machine.now();
    if (stopped_ || number < span_.first) return;
    if (Interruption::signal() != 0) {
        interrupted_ = true;
        stop(machine);
        return;
    }
    record(machine, number, start, last_end_);
    if (number >= span_.last) stop(machine);
}

void Recorder::on_event(pc::Machine& machine, const pc::MachineEvent& event) {
    if (event.kind != pc::MachineEvent::Kind::exit || stopped_ || !span_.ends_at_exit) return;
    // The screen as the program leaves it, for a whole refresh.
    const uint64_t number = machine.refresh_count();
    record(machine, number, last_end_, span_.end);
    stopped_ = true;
}

void Recorder::record(pc::Machine& machine, uint64_t number, pc::Time start, pc::Time end) {
    if (picture_.take(machine, number)) changed_ = true;
    const PlannedFrames frames = plan_.frames_for(refreshes_, start, end);
    if (frames.count > 0) {
        if (gif_) {
            add_gif(frames);
        } else {
            add_video(frames);
        }
        changed_ = false;
    }
    ++refreshes_;
    progress_.update(refreshes_);
    if (failed_) stop(machine);
}

FramePipeline::Paint Recorder::paint_of(std::vector<uint32_t> pixels, Size size) const {
    return [this, pixels = std::move(pixels), size]() -> FramePtr {
        FramePtr frame = frames_.frame();
        if (frame) painter_.paint(pixels, size, *frame);
        return frame;
    };
}

void Recorder::add_video(const PlannedFrames& frames) {
    bool ok = true;
    if (changed_) {
        const std::span<const uint32_t> pixels = picture_.pixels();
        ok = pipeline_.add(paint_of({pixels.begin(), pixels.end()}, picture_.size()),
                           frames.first_pts, frames.count, frames.duration);
    } else {
        ok = pipeline_.repeat(frames.first_pts, frames.count, frames.duration);
    }
    if (!ok) failed_ = true;
}

void Recorder::add_gif(const PlannedFrames& frames) {
    if (!changed_) return;  // the picture shown goes on
    const std::span<const uint32_t> pixels = picture_.pixels();
    if (std::equal(pixels.begin(), pixels.end(), gif_last_pixels_.begin(), gif_last_pixels_.end()))
        return;
    gif_last_pixels_.assign(pixels.begin(), pixels.end());
    const double seconds = plan_.seconds_at(frames.first_pts);
    const uint64_t number = gif_numbered_++;
    gif_pictures_[number] = {{pixels.begin(), pixels.end()}, picture_.size()};
    if (std::optional<GifFrame> settled = gif_timing_.begin(number, seconds)) {
        auto& [settled_pixels, size] = gif_pictures_.at(settled->picture);
        if (!pipeline_.add(paint_of(std::move(settled_pixels), size), settled->start, 1,
                           settled->delay)) {
            failed_ = true;
        }
    }
    std::erase_if(gif_pictures_,
                  [this](const auto& entry) { return !gif_timing_.holds(entry.first); });
}

bool Recorder::finish() {
    if (gif_ && !failed_ && !interrupted_) {
        for (const GifFrame& frame : gif_timing_.finish(plan_.seconds())) {
            auto& [pixels, size] = gif_pictures_.at(frame.picture);
            if (!pipeline_.add(paint_of(std::move(pixels), size), frame.start, 1, frame.delay)) {
                failed_ = true;
                break;
            }
        }
    }
    if (!pipeline_.finish()) failed_ = true;
    return !failed_;
}

}  // namespace retrace::host::record
