#include "host/record/av_error.h"

extern "C" {
#include <libavutil/error.h>
}

namespace host::record {

std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

FramePtr video_frame(int width, int height, int pixel_format) {
    FramePtr frame(av_frame_alloc());
    if (!frame) return nullptr;
    frame->width = width;
    frame->height = height;
    frame->format = pixel_format;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    return frame;
}

}  // namespace host::record
