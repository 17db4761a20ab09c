#include "host/record/media_file.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "host/record/av_error.h"

namespace retrace::host::record {

MediaFile::MediaFile(const Format& format, const std::string& path) : path_(path) {
    const int made = avformat_alloc_output_context2(&context_, nullptr, format.muxer, path.c_str());
    if (made < 0 || context_ == nullptr) {
        fail("cannot make a " + std::string(format.muxer) + " file", made);
        return;
    }
    // An MP4 that starts to play before it has all arrived: its index moves to the front
    // when the file is finished.
    if (format.container == Container::mp4)
        av_opt_set(context_->priv_data, "movflags", "+faststart", 0);
    const int opened = avio_open(&context_->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) {
        fail("cannot open", opened);
        return;
    }
    open_ = true;
}

MediaFile::~MediaFile() {
    if (context_ == nullptr) return;
    if (open_) avio_closep(&context_->pb);
    avformat_free_context(context_);
}

bool MediaFile::ok() const {
    std::lock_guard lock(writing_);
    return error_.empty();
}

std::string MediaFile::error() const {
    std::lock_guard lock(writing_);
    return error_;
}

bool MediaFile::fail(const std::string& what, int code) {
    if (error_.empty())
        error_ = what.empty() ? av_error_text(code) : what + ": " + av_error_text(code);
    return false;
}

bool MediaFile::wants_global_header() const {
    return context_ != nullptr && (context_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

AVStream* MediaFile::add_stream(const AVCodecContext& encoder) {
    if (!ok()) return nullptr;
    AVStream* stream = avformat_new_stream(context_, nullptr);
    if (stream == nullptr) {
        fail("cannot add a stream", AVERROR(ENOMEM));
        return nullptr;
    }
    const int copied = avcodec_parameters_from_context(stream->codecpar, &encoder);
    if (copied < 0) {
        fail("cannot describe a stream", copied);
        return nullptr;
    }
    stream->time_base = encoder.time_base;
    if (encoder.codec_type == AVMEDIA_TYPE_VIDEO) stream->avg_frame_rate = encoder.framerate;
    return stream;
}

bool MediaFile::start() {
    if (!ok()) return false;
    const int written = avformat_write_header(context_, nullptr);
    if (written < 0) return fail("cannot write the file's header", written);
    return true;
}

bool MediaFile::write(AVPacket& packet, AVStream* stream, const AVCodecContext& encoder) {
    std::lock_guard lock(writing_);
    if (!ok_locked()) return false;
    if (encoder.codec_type == AVMEDIA_TYPE_VIDEO && packet.duration > 0)
        last_video_hundredths_ = av_rescale_q(packet.duration, encoder.time_base, {1, 100});
    av_packet_rescale_ts(&packet, encoder.time_base, stream->time_base);
    packet.stream_index = stream->index;
    const int written = av_interleaved_write_frame(context_, &packet);
    if (written < 0) return fail("", written);
    if (context_->pb->error < 0) return fail("", context_->pb->error);
    return true;
}

bool MediaFile::finish() {
    std::lock_guard lock(writing_);
    if (!ok_locked()) return false;
    if (last_video_hundredths_ > 0 &&
        av_opt_find(context_->priv_data, "final_delay", nullptr, 0, 0) != nullptr)
        av_opt_set_int(context_->priv_data, "final_delay", last_video_hundredths_, 0);
    const int trailer = av_write_trailer(context_);
    if (trailer < 0) fail("", trailer);
    if (context_->pb->error < 0) fail("", context_->pb->error);
    const int closed = avio_closep(&context_->pb);
    open_ = false;
    if (closed < 0) fail("", closed);
    return ok_locked();
}

}  // namespace retrace::host::record
