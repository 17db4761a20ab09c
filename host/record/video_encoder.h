// The recording's picture: libavcodec's encoder for the format, set up for speed on
// every core (the emulated run itself takes milliseconds, so the encoder is the work),
// its packets written into the media file.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "host/display/scaling.h"
#include "host/record/av_error.h"
#include "host/record/formats.h"
#include "host/record/frame_plan.h"
#include "host/record/media_file.h"

namespace retrace::host::record {

struct VideoSettings {
    Size size;
    int pixel_format = 0;
    Fraction time_base;   // seconds a tick of the timestamps
    Fraction frame_rate;  // frames a second, declared and for the encoder's rate control
};

class VideoEncoder {
public:
    // Opens the format's video encoder and adds its stream to `file`; ok() says whether
    // it could.
    VideoEncoder(const Format& format, const VideoSettings& settings, MediaFile& file);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Encodes a frame shown from `pts` for `duration`, in the settings' time base. The
    // frame is only read.
    bool encode(const AVFrame& frame, int64_t pts, int64_t duration);
    // The frames the encoder still holds.
    bool finish();

private:
    bool drain();
    bool fail(const std::string& what, int code);

    MediaFile& file_;
    CodecContextPtr context_;
    AVStream* stream_ = nullptr;
    PacketPtr packet_;
    // How long each frame sent and not yet out is shown, by its pts: not every encoder
    // passes it on to its packet (the GIF encoder does not), and the last frame's delay
    // is known from nothing else.
    std::map<int64_t, int64_t> durations_;
    std::string error_;
};

}  // namespace retrace::host::record
