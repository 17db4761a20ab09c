#include "audio/music_player.h"

#include <algorithm>
#include <map>

#include <libopenmpt/libopenmpt.hpp>

#include "audio/audio_sink.h"

namespace retrace::audio {

namespace {

// No dither: the 16-bit samples are the mixer's own, so every run renders the same.
const std::map<std::string, std::string> kInitialControls = {{"dither", "0"}};

}  // namespace

std::optional<Refusal> check_music_header(std::span<const uint8_t> module,
                                          const std::string& name) {
    const size_t probed =
        std::min(module.size(), openmpt::probe_file_header_get_recommended_size());
    if (openmpt::probe_file_header(openmpt::probe_file_header_flags_default2, module.data(), probed,
                                   module.size()) != openmpt::probe_file_header_result_success) {
        return Refusal{name + " is not music that libopenmpt can play"};
    }
    return std::nullopt;
}

MusicPlayer::MusicPlayer() : log_(std::make_unique<std::ostringstream>()) {}

Result<MusicPlayer> MusicPlayer::open(std::span<const uint8_t> module, const std::string& name) {
    MusicPlayer player;
    // libopenmpt says why it cannot read a module only by throwing.
    try {
        player.module_ = std::make_unique<openmpt::module>(module.data(), module.size(),
                                                           *player.log_, kInitialControls);
    } catch (const std::exception& error) {
        return Refusal{name + " is not music that libopenmpt can play: " + error.what()};
    }
    player.module_->ctl_set_text("play.at_end", "stop");
    return player;
}

MusicPlayer::~MusicPlayer() = default;
MusicPlayer::MusicPlayer(MusicPlayer&&) noexcept = default;
MusicPlayer& MusicPlayer::operator=(MusicPlayer&&) noexcept = default;

void MusicPlayer::set_looping(bool looping) { module_->set_repeat_count(looping ? -1 : 0); }

void MusicPlayer::restart() { module_->set_position_seconds(0); }

size_t MusicPlayer::render(std::span<int16_t> samples) {
    const size_t frames = samples.size() / kChannels;
    size_t done = 0;
    while (done < frames) {
        const size_t got = module_->read_interleaved_stereo(
            static_cast<int32_t>(kSampleRate), frames - done, samples.data() + done * kChannels);
        if (got == 0) break;
        done += got;
    }
    std::fill(samples.begin() + static_cast<std::ptrdiff_t>(done * kChannels), samples.end(), 0);
    return done;
}

double MusicPlayer::duration_seconds() const { return module_->get_duration_seconds(); }

std::string MusicPlayer::title() const { return module_->get_metadata("title"); }

}  // namespace retrace::audio
