// How fast the tune renders: the project's own XM player beside libopenmpt's, in seconds
// of music per wall second.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "audio/audio_sink.h"
#include "audio/embedded_music.h"
#include "audio/music_player.h"
#include "audio/xm_player.h"

namespace {

// Ten seconds of the looping tune a repetition, in blocks of one refresh.
void render_ten_seconds(benchmark::State& state, retrace::audio::Music& music) {
    music.set_looping(true);
    std::vector<int16_t> block(685 * retrace::audio::kChannels);
    double seconds = 0;
    for (auto _ : state) {
        size_t frames = 0;
        while (frames < 10 * retrace::audio::kSampleRate) frames += music.render(block);
        benchmark::DoNotOptimize(block.data());
        seconds += double(frames) / retrace::audio::kSampleRate;
    }
    state.counters["music_s_per_wall_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void XmPlayerRendersTheTune(benchmark::State& state) {
    retrace::Result<retrace::audio::XmPlayer> player =
        retrace::audio::XmPlayer::load(retrace::audio::embedded_music());
    if (!player) {
        state.SkipWithError(player.refusal().message.c_str());
        return;
    }
    render_ten_seconds(state, *player);
}
BENCHMARK(XmPlayerRendersTheTune)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void LibopenmptRendersTheTune(benchmark::State& state) {
    retrace::Result<retrace::audio::MusicPlayer> player =
        retrace::audio::MusicPlayer::open(retrace::audio::embedded_music(), "the tune");
    if (!player) {
        state.SkipWithError(player.refusal().message.c_str());
        return;
    }
    render_ten_seconds(state, *player);
}
BENCHMARK(LibopenmptRendersTheTune)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
