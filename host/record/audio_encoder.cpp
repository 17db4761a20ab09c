#include "host/record/audio_encoder.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "audio/audio_sink.h"

namespace retrace::host::record {
namespace {

// For an encoder that takes any number of samples a frame.
constexpr int kVariableFrameSize = 4096;

}  // namespace

AudioEncoder::AudioEncoder(const Format& format, MediaFile& file)
    : file_(file), packet_(av_packet_alloc()), frame_(av_frame_alloc()) {
    const AVCodec* codec = avcodec_find_encoder_by_name(format.audio_codec);
    if (codec == nullptr) {
        error_ = std::string("no ") + format.audio_codec + " encoder";
        return;
    }
    context_.reset(avcodec_alloc_context3(codec));
    if (!context_ || !packet_ || !frame_) {
        fail("cannot set up the sound's encoder", AVERROR(ENOMEM));
        return;
    }
    AVCodecContext& context = *context_;
    context.sample_rate = static_cast<int>(audio::kSampleRate);
    av_channel_layout_default(&context.ch_layout, static_cast<int>(audio::kChannels));
    context.sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    context.time_base = AVRational{1, static_cast<int>(audio::kSampleRate)};
    if (format.container != Container::matroska || !format.lossless) context.bit_rate = 192'000;
    if (file.wants_global_header()) context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(&context, codec, nullptr);
    if (opened < 0) {
        fail(std::string("cannot open the ") + format.audio_codec + " encoder", opened);
        return;
    }
    whole_frames_only_ = (codec->capabilities &
                          (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME)) == 0;
    frame_size_ =
        (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0 || context.frame_size == 0
            ? kVariableFrameSize
            : context.frame_size;

    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, static_cast<int>(audio::kChannels));
    const int made = swr_alloc_set_opts2(&resampler_, &context.ch_layout, context.sample_fmt,
                                         context.sample_rate, &stereo, AV_SAMPLE_FMT_S16,
                                         static_cast<int>(audio::kSampleRate), 0, nullptr);
    if (made < 0 || swr_init(resampler_) < 0) {
        fail("cannot convert the sound for the encoder", made < 0 ? made : AVERROR(EINVAL));
        return;
    }
    frame_->format = context.sample_fmt;
    av_channel_layout_copy(&frame_->ch_layout, &context.ch_layout);
    frame_->sample_rate = context.sample_rate;
    frame_->nb_samples = frame_size_;
    if (av_frame_get_buffer(frame_.get(), 0) < 0) {
        fail("cannot set up the sound's encoder", AVERROR(ENOMEM));
        return;
    }
    stream_ = file.add_stream(context);
    if (stream_ == nullptr) error_ = file.error();
}

AudioEncoder::~AudioEncoder() { swr_free(&resampler_); }

bool AudioEncoder::fail(const std::string& what, int code) {
    if (error_.empty()) error_ = what + ": " + av_error_text(code);
    return false;
}

bool AudioEncoder::add(std::span<const int16_t> samples) {
    if (!ok()) return false;
    pending_.insert(pending_.end(), samples.begin(), samples.end());
    const size_t per_frame = static_cast<size_t>(frame_size_) * audio::kChannels;
    size_t used = 0;
    while (pending_.size() - used >= per_frame) {
        if (!encode_frame(pending_.data() + used, frame_size_)) return false;
        used += per_frame;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(used));
    return true;
}

bool AudioEncoder::encode_frame(const int16_t* samples, int frames) {
    if (av_frame_make_writable(frame_.get()) < 0)
        return fail("cannot encode the sound", AVERROR(ENOMEM));
    const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(samples)};
    const int converted = swr_convert(resampler_, frame_->data, frames, in, frames);
    if (converted < 0) return fail("cannot convert the sound", converted);
    frame_->nb_samples = frames;
    frame_->pts = next_pts_;
    next_pts_ += frames;
    const int sent = avcodec_send_frame(context_.get(), frame_.get());
    if (sent < 0) return fail("cannot encode the sound", sent);
    return drain();
}

bool AudioEncoder::drain() {
    for (;;) {
        const int received = avcodec_receive_packet(context_.get(), packet_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) return fail("cannot encode the sound", received);
        const bool written = file_.write(*packet_, stream_, *context_);
        av_packet_unref(packet_.get());
        if (!written) {
            error_ = file_.error();
            return false;
        }
    }
}

bool AudioEncoder::finish() {
    if (!ok()) return false;
    if (!pending_.empty()) {
        int frames = static_cast<int>(pending_.size() / audio::kChannels);
        if (whole_frames_only_) {
            pending_.resize(static_cast<size_t>(frame_size_) * audio::kChannels, 0);
            frames = frame_size_;
        }
        if (!encode_frame(pending_.data(), frames)) return false;
        pending_.clear();
    }
    const int sent = avcodec_send_frame(context_.get(), nullptr);
    if (sent < 0) return fail("cannot finish the sound", sent);
    return drain();
}

}  // namespace retrace::host::record
