// The recording's sound: the driver's 16-bit stereo at 48,000 Hz, cut into the
// encoder's frames and turned into its sample format with libswresample, its packets
// written into the media file. Timestamps count samples from the recording's start.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/record/av_error.h"
#include "host/record/formats.h"
#include "host/record/media_file.h"

struct SwrContext;

namespace retrace::host::record {

class AudioEncoder {
public:
    AudioEncoder(const Format& format, MediaFile& file);
    ~AudioEncoder();
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Whole stereo frames, left first, following those before without a gap.
    bool add(std::span<const int16_t> samples);
    // Encodes what is left (the last frame filled with silence where the encoder needs
    // whole frames) and the frames the encoder still holds.
    bool finish();

private:
    bool encode_frame(const int16_t* samples, int frames);
    bool drain();
    bool fail(const std::string& what, int code);

    MediaFile& file_;
    CodecContextPtr context_;
    AVStream* stream_ = nullptr;
    SwrContext* resampler_ = nullptr;
    PacketPtr packet_;
    FramePtr frame_;
    int frame_size_ = 0;
    bool whole_frames_only_ = true;
    std::vector<int16_t> pending_;
    int64_t next_pts_ = 0;
    std::string error_;
};

}  // namespace retrace::host::record
