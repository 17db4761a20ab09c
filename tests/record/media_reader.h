// A recorded file decoded with the same FFmpeg libraries that wrote it: every video
// frame's time and, for the frames asked for, its pixels as 8-bit RGB; the sound as
// 16-bit stereo.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace retrace::record_test {

struct DecodedFrame {
    double time = 0;           // seconds
    double duration = 0;       // seconds, as the container gives it
    std::vector<uint8_t> rgb;  // width x height x 3, when kept
};

struct DecodedMedia {
    std::string video_codec, audio_codec;
    int width = 0, height = 0;
    double frame_rate = 0;          // the stream's average
    double nominal_frame_rate = 0;  // the one a constant-rate re-encode takes (r_frame_rate)
    std::vector<DecodedFrame> frames;
    int sample_rate = 0;
    std::vector<int16_t> samples;  // stereo, left first
    double seconds() const;        // the picture's end: the last frame's time and duration
};

// Nothing when the file cannot be read; keep says which frames (by index) keep pixels.
std::optional<DecodedMedia> decode_media(const std::string& path,
                                         const std::function<bool(size_t)>& keep);

}  // namespace retrace::record_test
