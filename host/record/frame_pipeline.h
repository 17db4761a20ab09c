// Frames painted on worker threads and handed, in the order they were asked for, to the
// encoder on a thread of its own: the emulation, the painting and the encoder (with its
// own threads) all work at once, and the run waits only when the frames in hand reach
// a bound.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/record/av_error.h"

namespace retrace::host::record {

class FramePipeline {
public:
    using Paint = std::function<FramePtr()>;
    // Takes each frame in order, with the timing given along with it; false stops.
    using Take = std::function<bool(const AVFrame& frame, int64_t pts, int64_t duration)>;

    FramePipeline(int painters, Take take);
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // A new picture, painted by `paint` and then taken `count` times from `first_pts`
    // on, one `duration` apart. Returns false once a take has failed.
    bool add(Paint paint, int64_t first_pts, uint64_t count, int64_t duration);
    // The picture added last, taken again.
    bool repeat(int64_t first_pts, uint64_t count, int64_t duration);
    // Waits until everything added is taken; false when a take failed.
    bool finish();

private:
    using Painted = std::shared_ptr<const AVFrame>;
    struct Entry {
        std::shared_future<Painted> frame;
        int64_t first_pts;
        uint64_t count;
        int64_t duration;
    };
    bool push(Entry entry);
    void paint_work();
    void take_work();

    Take take_;
    size_t depth_;
    std::shared_future<Painted> last_;

    std::mutex mutex_;
    std::condition_variable painting_, taking_, room_;
    std::deque<std::packaged_task<Painted()>> tasks_;
    std::deque<Entry> entries_;
    bool stopping_ = false;
    bool finishing_ = false;
    std::atomic<bool> failed_ = false;
    std::vector<std::thread> painters_;
    std::thread taker_;
};

}  // namespace retrace::host::record
