#include "host/record/av_error.h"

extern "C" {
#include <libavutil/error.h>
}

namespace retrace::host::record {

std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace retrace::host::record
