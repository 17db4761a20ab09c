// What a recording is made of, chosen by its file's extension: the container and the
// encoders of FFmpeg's libraries for its picture and sound.
#pragma once

#include <optional>
#include <string>

#include "host/run/refusal.h"

namespace retrace::host::record {

enum class Container { mp4, webm, matroska, gif };

struct Format {
    Container container;
    const char* muxer;        // libavformat's name
    const char* video_codec;  // libavcodec's encoder
    const char* video_name;   // as people call it
    const char* audio_codec;  // nothing for a GIF, which holds no sound
    const char* audio_name;
    bool lossless;  // every pixel and sample exact
};

// "H.264 and AAC", or the picture's codec alone for a recording without sound.
std::string describe(const Format& format, bool with_sound);

// .mp4: H.264 (yuv420p) and AAC; .webm: VP9 and Opus; .mkv: H.264 and AAC, or with
// lossless H.264 in RGB at quantiser 0 and FLAC; .gif: the screen's own colours. Refused
// for another extension or --lossless with a lossy one.
Result<Format> format_for(const std::string& path, bool lossless);

// Why this machine's FFmpeg cannot write the format (an encoder or the muxer it lacks),
// in one line; nothing when it can.
std::optional<Refusal> missing_codec(const Format& format, const std::string& path);

}  // namespace retrace::host::record
