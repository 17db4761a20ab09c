// The recording pass: an observer of the machine that, at the end of every refresh in
// the recording's span, takes the picture the refresh showed and hands it, with the
// frames the frame plan gives it, to the painters and the encoder; the refresh the
// program ends in is taken at its end, as the screen is left. It stops the run after
// the span's last refresh, at a signal, or when the file cannot be written.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "host/display/screen_picture.h"
#include "host/record/frame_painter.h"
#include "host/record/frame_pipeline.h"
#include "host/record/frame_plan.h"
#include "host/record/frame_pool.h"
#include "host/record/gif_timing.h"
#include "host/record/progress.h"
#include "host/record/recording_span.h"
#include "pc/machine.h"

namespace retrace::host::record {

class Recorder final : public pc::Observer {
public:
    Recorder(const RecordingSpan& span, const FramePlan& plan, const FramePainter& painter,
             ScreenPicture& picture, FramePipeline& pipeline, Progress& progress, bool gif);

    void on_refresh(pc::Machine& machine, uint64_t number) override;
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override;

    // After the run: the pictures still held (a GIF's last); false when a frame failed.
    bool finish();

    bool stopped() const { return stopped_; }
    bool interrupted() const { return interrupted_; }
    uint64_t refreshes() const { return refreshes_; }

private:
    void record(pc::Machine& machine, uint64_t number, pc::Time start, pc::Time end);
    void add_video(const PlannedFrames& frames);
    void add_gif(const PlannedFrames& frames);
    FramePipeline::Paint paint_of(std::vector<uint32_t> pixels, Size size) const;
    void stop(pc::Machine& machine);

    RecordingSpan span_;
    const FramePlan& plan_;
    const FramePainter& painter_;
    ScreenPicture& picture_;
    FramePool frames_;
    FramePipeline& pipeline_;
    Progress& progress_;
    bool gif_;

    pc::Time last_end_ = 0;
    bool changed_ = true;  // the picture differs from the last one handed on
    uint64_t refreshes_ = 0;
    bool stopped_ = false, failed_ = false, interrupted_ = false;
    // A GIF's pictures until their delays are settled, by number.
    GifTiming gif_timing_;
    std::map<uint64_t, std::pair<std::vector<uint32_t>, Size>> gif_pictures_;
    uint64_t gif_numbered_ = 0;
    // The pixels of the GIF frame begun last: a picture redrawn the same (a palette
    // written with the colours it had) goes on as that frame instead of a new one.
    std::vector<uint32_t> gif_last_pixels_;
};

}  // namespace retrace::host::record
