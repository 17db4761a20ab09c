#include "host/record/formats.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace retrace::host::record {
namespace {

constexpr Format kMp4{Container::mp4, "mp4", "libx264", "H.264", "aac", "AAC", false};
constexpr Format kWebm{Container::webm, "webm", "libvpx-vp9", "VP9", "libopus", "Opus", false};
constexpr Format kMkv{Container::matroska, "matroska", "libx264", "H.264", "aac", "AAC", false};
constexpr Format kMkvLossless{
    Container::matroska, "matroska", "libx264rgb", "H.264 RGB", "flac", "FLAC", true};
constexpr Format kGif{Container::gif, "gif", "gif", "GIF", nullptr, nullptr, true};

std::string lower_extension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

std::string describe(const Format& format, bool with_sound) {
    std::string text = format.video_name;
    if (with_sound && format.audio_name != nullptr)
        text += std::string(" and ") + format.audio_name;
    if (format.lossless) text += ", lossless";
    return text;
}

Result<Format> format_for(const std::string& path, bool lossless) {
    const std::string extension = lower_extension(path);
    if (extension == ".mkv") return lossless ? kMkvLossless : kMkv;
    if (extension == ".gif") return kGif;
    if (extension == ".mp4" || extension == ".webm") {
        if (lossless) {
            return Refusal{"--lossless records into .mkv (H.264 RGB and FLAC); " + path +
                           " would be " + describe(extension == ".mp4" ? kMp4 : kWebm, true)};
        }
        return extension == ".mp4" ? kMp4 : kWebm;
    }
    return Refusal{"cannot tell what to record into " + path +
                   ": give it the extension .mp4, .webm, .mkv or .gif"};
}

std::optional<Refusal> missing_codec(const Format& format, const std::string& path) {
    const auto lacks = [&](const char* what, const char* name) {
        return Refusal{"this machine's FFmpeg libraries have no " + std::string(name) + " " + what +
                       ", which " + path + " needs"};
    };
    if (av_guess_format(format.muxer, nullptr, nullptr) == nullptr)
        return lacks("muxer", format.muxer);
    if (avcodec_find_encoder_by_name(format.video_codec) == nullptr)
        return lacks("encoder", format.video_codec);
    if (format.audio_codec != nullptr &&
        avcodec_find_encoder_by_name(format.audio_codec) == nullptr)
        return lacks("encoder", format.audio_codec);
    return std::nullopt;
}

}  // namespace retrace::host::record
