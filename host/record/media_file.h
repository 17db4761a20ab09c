// The recording's container: libavformat writing the streams' packets, interleaved by
// time, into the file (the partial name of host/record/output_file).
#pragma once

#include <mutex>
#include <string>

#include "host/record/formats.h"

struct AVFormatContext;
struct AVStream;
struct AVCodecContext;
struct AVPacket;

namespace retrace::host::record {

class MediaFile {
public:
    // Opens `path` for the format's muxer; ok() says whether it could.
    MediaFile(const Format& format, const std::string& path);
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    bool ok() const;
    // What went wrong first, in words.
    std::string error() const;

    // Whether the container wants the codecs' global headers apart from the packets.
    bool wants_global_header() const;
    // A stream for the encoder's packets; null when it could not be added.
    AVStream* add_stream(const AVCodecContext& encoder);
    // After every stream is added.
    bool start();
    // A packet of `stream`, in the encoder's time base `encoder`. The picture's and the
    // sound's encoders write from threads of their own.
    bool write(AVPacket& packet, AVStream* stream, const AVCodecContext& encoder);
    // Writes the end of the file and closes it; false when any write failed.
    bool finish();

private:
    bool fail(const std::string& what, int code);
    bool ok_locked() const { return error_.empty(); }

    mutable std::mutex writing_;
    AVFormatContext* context_ = nullptr;
    std::string path_;
    bool open_ = false;
    // The last video packet's time on the screen, in hundredths of a second: a GIF's
    // muxer is told it, as it times every other frame by the one after it.
    int64_t last_video_hundredths_ = 0;
    std::string error_;
};

}  // namespace retrace::host::record
