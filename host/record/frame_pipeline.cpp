#include "host/record/frame_pipeline.h"

namespace host::record {

FramePipeline::FramePipeline(int workers, Take take)
    : take_(std::move(take)), depth_(static_cast<size_t>(workers) * 2) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

FramePipeline::~FramePipeline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void FramePipeline::work() {
    for (;;) {
        std::packaged_task<Painted()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

bool FramePipeline::add(Paint paint, int64_t first_pts, uint64_t count, int64_t duration) {
    if (failed_) return false;
    std::packaged_task<Painted()> task([paint = std::move(paint)]() -> Painted {
        return Painted(paint().release(), [](const AVFrame* frame) {
            AVFrame* owned = const_cast<AVFrame*>(frame);
            av_frame_free(&owned);
        });
    });
    last_ = task.get_future().share();
    entries_.push_back({last_, first_pts, count, duration});
    if (threads_.empty()) {
        task();
    } else {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }
    return keep_within_depth();
}

bool FramePipeline::repeat(int64_t first_pts, uint64_t count, int64_t duration) {
    if (failed_ || !last_.valid()) return !failed_;
    entries_.push_back({last_, first_pts, count, duration});
    return keep_within_depth();
}

bool FramePipeline::keep_within_depth() {
    while (entries_.size() > depth_) {
        if (!take_oldest()) return false;
    }
    return true;
}

bool FramePipeline::take_oldest() {
    const Entry entry = std::move(entries_.front());
    entries_.pop_front();
    const Painted frame = entry.frame.get();
    for (uint64_t i = 0; i < entry.count && !failed_; ++i) {
        if (!frame || !take_(*frame, entry.first_pts + static_cast<int64_t>(i) * entry.duration,
                             entry.duration)) {
            failed_ = true;
        }
    }
    return !failed_;
}

bool FramePipeline::finish() {
    while (!entries_.empty() && !failed_) take_oldest();
    return !failed_;
}

}  // namespace host::record
