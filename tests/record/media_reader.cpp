#include "tests/record/media_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace retrace::record_test {

double DecodedMedia::seconds() const {
    return frames.empty() ? 0 : frames.back().time + frames.back().duration;
}

namespace {

struct Stream {
    int index = -1;
    AVCodecContext* decoder = nullptr;
    AVRational time_base{};
};

bool open_stream(AVFormatContext* format, AVMediaType type, Stream& stream) {
    stream.index = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    if (stream.index < 0) return false;
    AVStream* found = format->streams[stream.index];
    const AVCodec* codec = avcodec_find_decoder(found->codecpar->codec_id);
    stream.decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(stream.decoder, found->codecpar);
    stream.decoder->pkt_timebase = found->time_base;
    stream.time_base = found->time_base;
    return avcodec_open2(stream.decoder, codec, nullptr) == 0;
}

}  // namespace

std::optional<DecodedMedia> decode_media(const std::string& path,
                                         const std::function<bool(size_t)>& keep) {
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
    avformat_find_stream_info(format, nullptr);
    DecodedMedia media;
    Stream video, audio;
    if (!open_stream(format, AVMEDIA_TYPE_VIDEO, video)) {
        avformat_close_input(&format);
        return std::nullopt;
    }
    const bool has_audio = open_stream(format, AVMEDIA_TYPE_AUDIO, audio);
    media.video_codec = video.decoder->codec->name;
    media.width = video.decoder->width;
    media.height = video.decoder->height;
    media.frame_rate = av_q2d(format->streams[video.index]->avg_frame_rate);
    media.nominal_frame_rate = av_q2d(format->streams[video.index]->r_frame_rate);
    if (has_audio) {
        media.audio_codec = audio.decoder->codec->name;
        media.sample_rate = audio.decoder->sample_rate;
    }

    SwsContext* to_rgb = nullptr;
    SwrContext* to_s16 = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto take_video = [&] {
        while (avcodec_receive_frame(video.decoder, frame) == 0) {
            DecodedFrame decoded;
            decoded.time =
                static_cast<double>(frame->best_effort_timestamp) * av_q2d(video.time_base);
            decoded.duration = static_cast<double>(frame->pkt_duration) * av_q2d(video.time_base);
            if (keep(media.frames.size())) {
                if (to_rgb == nullptr) {
                    to_rgb = sws_getContext(frame->width, frame->height,
                                            static_cast<AVPixelFormat>(frame->format), frame->width,
                                            frame->height, AV_PIX_FMT_RGB24,
                                            SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                            nullptr, nullptr, nullptr);
                    // The recorder's levels: BT.709, video range.
                    sws_setColorspaceDetails(to_rgb, sws_getCoefficients(SWS_CS_ITU709), 0,
                                             sws_getCoefficients(SWS_CS_ITU709), 1, 0, 1 << 16,
                                             1 << 16);
                }
                decoded.rgb.resize(static_cast<size_t>(frame->width) * frame->height * 3);
                uint8_t* out[] = {decoded.rgb.data()};
                const int pitch[] = {frame->width * 3};
                sws_scale(to_rgb, frame->data, frame->linesize, 0, frame->height, out, pitch);
            }
            media.frames.push_back(std::move(decoded));
            av_frame_unref(frame);
        }
    };
    const auto take_audio = [&] {
        while (avcodec_receive_frame(audio.decoder, frame) == 0) {
            if (to_s16 == nullptr) {
                AVChannelLayout stereo{};
                av_channel_layout_default(&stereo, 2);
                swr_alloc_set_opts2(&to_s16, &stereo, AV_SAMPLE_FMT_S16, frame->sample_rate,
                                    &frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                                    frame->sample_rate, 0, nullptr);
                swr_init(to_s16);
            }
            const size_t at = media.samples.size();
            media.samples.resize(at + static_cast<size_t>(frame->nb_samples) * 2);
            uint8_t* out[] = {reinterpret_cast<uint8_t*>(media.samples.data() + at)};
            const int got =
                swr_convert(to_s16, out, frame->nb_samples,
                            const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            media.samples.resize(at + static_cast<size_t>(std::max(got, 0)) * 2);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) == 0) {
        if (packet->stream_index == video.index) {
            avcodec_send_packet(video.decoder, packet);
            take_video();
        } else if (has_audio && packet->stream_index == audio.index) {
            avcodec_send_packet(audio.decoder, packet);
            take_audio();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(video.decoder, nullptr);
    take_video();
    if (has_audio) {
        avcodec_send_packet(audio.decoder, nullptr);
        take_audio();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(to_rgb);
    swr_free(&to_s16);
    avcodec_free_context(&video.decoder);
    if (has_audio) avcodec_free_context(&audio.decoder);
    avformat_close_input(&format);
    return media;
}

}  // namespace retrace::record_test
