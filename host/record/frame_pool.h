// Frames for the painters from a pool of buffers: a frame's buffer goes back to the pool
// once the encoder has let go of it, so a recording reuses a few dozen buffers instead
// of asking the system for fresh pages every refresh.
#pragma once

#include "host/record/av_error.h"

struct AVBufferPool;

namespace retrace::host::record {

class FramePool {
public:
    FramePool(int width, int height, int pixel_format);
    ~FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // A frame of the pool's size and format; null when memory runs out. Safe to call from
    // several threads at once.
    FramePtr frame() const;

private:
    int width_, height_, pixel_format_;
    int bytes_;
    AVBufferPool* pool_;
};

}  // namespace retrace::host::record
