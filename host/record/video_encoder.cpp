#include "host/record/video_encoder.h"

#include <algorithm>
#include <string_view>
#include <thread>

extern "C" {
#include <libavutil/opt.h>
}

namespace retrace::host::record {
namespace {

int cores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// Each encoder's settings: what keeps a run of hundreds of 1280 x 960 frames well
// ahead of real time on a few cores, at a quality that keeps the screen's hard edges
// (x264's fastest preset leaves out the deblocking filter, which would only blur them).
void set_up(AVCodecContext& context, std::string_view codec) {
    void* options = context.priv_data;
    if (codec == "libx264" || codec == "libx264rgb") {
        av_opt_set(options, "preset", "ultrafast", 0);
        // Quantiser 0 in RGB is lossless: every pixel comes back as it went in.
        av_opt_set(options, codec == "libx264" ? "crf" : "qp", codec == "libx264" ? "18" : "0", 0);
        // More frame threads than this only wait on each other at x264's fastest preset.
        context.thread_count = std::min(cores(), 8);
    } else if (codec == "libvpx-vp9") {
        av_opt_set(options, "deadline", "realtime", 0);
        av_opt_set_int(options, "cpu-used", 8, 0);
        av_opt_set_int(options, "row-mt", 1, 0);
        av_opt_set_int(options, "tile-columns", 2, 0);
        av_opt_set_int(options, "crf", 30, 0);
        context.bit_rate = 0;
        context.thread_count = std::min(cores(), 16);
    }
    if (codec == "libx264" || codec == "libvpx-vp9") {
        context.color_primaries = AVCOL_PRI_BT709;
        context.color_trc = AVCOL_TRC_BT709;
        context.colorspace = AVCOL_SPC_BT709;
        context.color_range = AVCOL_RANGE_MPEG;
    } else if (codec == "libx264rgb") {
        context.colorspace = AVCOL_SPC_RGB;
        context.color_range = AVCOL_RANGE_JPEG;
    }
}

}  // namespace

VideoEncoder::VideoEncoder(const Format& format, const VideoSettings& settings, MediaFile& file)
    : file_(file), packet_(av_packet_alloc()) {
    const AVCodec* codec = avcodec_find_encoder_by_name(format.video_codec);
    if (codec == nullptr) {
        error_ = std::string("no ") + format.video_codec + " encoder";
        return;
    }
    context_.reset(avcodec_alloc_context3(codec));
    if (!context_ || !packet_) {
        fail("cannot set up the picture's encoder", AVERROR(ENOMEM));
        return;
    }
    AVCodecContext& context = *context_;
    context.width = settings.size.width;
    context.height = settings.size.height;
    context.pix_fmt = static_cast<AVPixelFormat>(settings.pixel_format);
    context.time_base = AVRational{settings.time_base.numerator, settings.time_base.denominator};
    context.framerate = AVRational{settings.frame_rate.numerator, settings.frame_rate.denominator};
    context.sample_aspect_ratio = AVRational{1, 1};
    if (file.wants_global_header()) context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    set_up(context, format.video_codec);
    const int opened = avcodec_open2(&context, codec, nullptr);
    if (opened < 0) {
        fail(std::string("cannot open the ") + format.video_codec + " encoder", opened);
        return;
    }
    stream_ = file.add_stream(context);
    if (stream_ == nullptr) error_ = file.error();
}

bool VideoEncoder::fail(const std::string& what, int code) {
    if (error_.empty()) error_ = what + ": " + av_error_text(code);
    return false;
}

bool VideoEncoder::encode(const AVFrame& frame, int64_t pts, int64_t duration) {
    if (!ok()) return false;
    FramePtr shown(av_frame_clone(&frame));
    if (!shown) return fail("cannot encode a frame", AVERROR(ENOMEM));
    shown->pts = pts;
    shown->pkt_duration = duration;
    durations_[pts] = duration;
    const int sent = avcodec_send_frame(context_.get(), shown.get());
    if (sent < 0) return fail("cannot encode a frame", sent);
    return drain();
}

bool VideoEncoder::drain() {
    for (;;) {
        const int received = avcodec_receive_packet(context_.get(), packet_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) return fail("cannot encode a frame", received);
        if (const auto sent = durations_.find(packet_->pts); sent != durations_.end()) {
            if (packet_->duration == 0) packet_->duration = sent->second;
            durations_.erase(durations_.begin(), std::next(sent));
        }
        const bool written = file_.write(*packet_, stream_, *context_);
        av_packet_unref(packet_.get());
        if (!written) {
            error_ = file_.error();
            return false;
        }
    }
}

bool VideoEncoder::finish() {
    if (!ok()) return false;
    const int sent = avcodec_send_frame(context_.get(), nullptr);
    if (sent < 0) return fail("cannot finish the picture", sent);
    return drain();
}

}  // namespace retrace::host::record
