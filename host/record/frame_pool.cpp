#include "host/record/frame_pool.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
}

namespace retrace::host::record {
namespace {

constexpr int kAlign = 64;

}  // namespace

FramePool::FramePool(int width, int height, int pixel_format)
    : width_(width), height_(height), pixel_format_(pixel_format),
      bytes_(av_image_get_buffer_size(static_cast<AVPixelFormat>(pixel_format), width, height,
                                      kAlign)),
      pool_(bytes_ > 0 ? av_buffer_pool_init(static_cast<size_t>(bytes_), nullptr) : nullptr) {}

FramePool::~FramePool() { av_buffer_pool_uninit(&pool_); }

FramePtr FramePool::frame() const {
    if (pool_ == nullptr) return nullptr;
    FramePtr frame(av_frame_alloc());
    if (!frame) return nullptr;
    frame->buf[0] = av_buffer_pool_get(pool_);
    if (frame->buf[0] == nullptr) return nullptr;
    frame->width = width_;
    frame->height = height_;
    frame->format = pixel_format_;
    if (av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data,
                             static_cast<AVPixelFormat>(pixel_format_), width_, height_,
                             kAlign) < 0) {
        return nullptr;
    }
    return frame;
}

}  // namespace retrace::host::record
