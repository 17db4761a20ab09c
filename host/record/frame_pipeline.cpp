#include "host/record/frame_pipeline.h"

namespace retrace::host::record {

FramePipeline::FramePipeline(int painters, Take take)
    : take_(std::move(take)), depth_(static_cast<size_t>(std::max(painters, 1)) * 2) {
    for (int i = 0; i < painters; ++i) painters_.emplace_back([this] { paint_work(); });
    taker_ = std::thread([this] { take_work(); });
}

FramePipeline::~FramePipeline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        failed_ = true;
    }
    painting_.notify_all();
    taking_.notify_all();
    room_.notify_all();
    if (taker_.joinable()) taker_.join();
    for (std::thread& thread : painters_) thread.join();
}

void FramePipeline::paint_work() {
    for (;;) {
        std::packaged_task<Painted()> task;
        {
            std::unique_lock lock(mutex_);
            painting_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

void FramePipeline::take_work() {
    for (;;) {
        Entry entry;
        {
            std::unique_lock lock(mutex_);
            taking_.wait(lock, [this] { return stopping_ || finishing_ || !entries_.empty(); });
            if (entries_.empty()) {
                if (stopping_ || finishing_) return;
                continue;
            }
            entry = entries_.front();
        }
        // Waiting for the painter: a task still queued is painted by whichever painter is
        // free, and the stopping destructor lets them finish first.
        const Painted frame = entry.frame.get();
        for (uint64_t i = 0; i < entry.count && !failed_; ++i) {
            if (!frame || !take_(*frame, entry.first_pts + static_cast<int64_t>(i) * entry.duration,
                                 entry.duration)) {
                failed_ = true;
            }
        }
        {
            std::lock_guard lock(mutex_);
            entries_.pop_front();
        }
        room_.notify_all();
    }
}

bool FramePipeline::push(Entry entry) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return failed_ || entries_.size() < depth_; });
    if (failed_) return false;
    entries_.push_back(std::move(entry));
    lock.unlock();
    taking_.notify_one();
    return true;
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
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    painting_.notify_one();
    return push({last_, first_pts, count, duration});
}

bool FramePipeline::repeat(int64_t first_pts, uint64_t count, int64_t duration) {
    if (failed_ || !last_.valid()) return !failed_;
    return push({last_, first_pts, count, duration});
}

bool FramePipeline::finish() {
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return failed_ || entries_.empty(); });
        finishing_ = true;
    }
    taking_.notify_all();
    taker_.join();
    return !failed_;
}

}  // namespace retrace::host::record
