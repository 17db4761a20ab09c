// Frames painted on worker threads and handed back in the order they were asked for:
// while the encoder works on one frame (on threads of its own), the next pictures are
// scaled and converted beside it.
#pragma once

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

namespace host::record {

class FramePipeline {
public:
    using Paint = std::function<FramePtr()>;
    // Takes each frame in order, with the timing given along with it; false stops.
    using Take = std::function<bool(const AVFrame& frame, int64_t pts, int64_t duration)>;

    FramePipeline(int workers, Take take);
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // A new picture, painted by `paint` and then taken `count` times from `first_pts`
    // on, one `duration` apart. Returns false once a take has failed.
    bool add(Paint paint, int64_t first_pts, uint64_t count, int64_t duration);
    // The picture added last, taken again.
    bool repeat(int64_t first_pts, uint64_t count, int64_t duration);
    // Takes everything added.
    bool finish();

private:
    using Painted = std::shared_ptr<const AVFrame>;
    struct Entry {
        std::shared_future<Painted> frame;
        int64_t first_pts;
        uint64_t count;
        int64_t duration;
    };
    bool take_oldest();
    bool keep_within_depth();
    void work();

    Take take_;
    size_t depth_;
    std::deque<Entry> entries_;
    std::shared_future<Painted> last_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Painted()>> tasks_;
    bool stopping_ = false;
    bool failed_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace host::record
