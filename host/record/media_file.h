// The recording's container: libavformat writing the streams' packets, interleaved by
// time, into the file (the partial name of host/record/output_file).
#pragma once

#include <string>

#include "host/record/formats.h"

struct AVFormatContext;
struct AVStream;
struct AVCodecContext;
struct AVPacket;

namespace host::record {

class MediaFile {
public:
    // Opens `path` for the format's muxer; ok() says whether it could.
    MediaFile(const Format& format, const std::string& path);
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    bool ok() const { return error_.empty(); }
    // What went wrong first, in words.
    const std::string& error() const { return error_; }

    // Whether the container wants the codecs' global headers apart from the packets.
    bool wants_global_header() const;
    // A stream for the encoder's packets; null when it could not be added.
    AVStream* add_stream(const AVCodecContext& encoder);
    // After every stream is added.
    bool start();
    // A packet of `stream`, in the encoder's time base `encoder`.
    bool write(AVPacket& packet, AVStream* stream, const AVCodecContext& encoder);
    // Writes the end of the file and closes it; false when any write failed.
    bool finish();

private:
    bool fail(const std::string& what, int code);

    AVFormatContext* context_ = nullptr;
    std::string path_;
    bool open_ = false;
    std::string error_;
};

}  // namespace host::record
