// How fast the emulated PC plays the stored intro, and what one frame's work costs
// beside a plain memcpy of the bytes it moves.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "image/embedded_image.h"
#include "model/flags.h"
#include "pc/machine.h"
#include "runner/intro.h"

namespace {

// Presses Space as soon as the intro polls for it.
class SpaceAtFirstPoll final : public pc::Observer {
public:
    void on_checkpoint(pc::Machine& machine, retrace::Checkpoint what, uint8_t value) override {
        if (what == retrace::Checkpoint::pass_begin) ++passes;
        if (what == retrace::Checkpoint::pass_begin && !pressed && (value & retrace::SPACE_POLL)) {
            machine.key_down(machine.now(), pc::kSpace);
            machine.key_up(machine.now() + pc::from_seconds(0.1), pc::kSpace);
            pressed = true;
        }
    }
    bool pressed = false;
    uint64_t passes = 0;
};

void WholeStoredIntro(benchmark::State& state) {
    double emulated_seconds = 0;
    uint64_t passes = 0;
    for (auto _ : state) {
        pc::Machine machine(pc::MachineConfig{}, image::embedded_image());
        SpaceAtFirstPoll space;
        machine.add_observer(&space);
        retrace::run_intro(machine);
        emulated_seconds += pc::to_seconds(machine.now());
        passes += space.passes;
    }
    state.counters["emulated_s_per_wall_s"] =
        benchmark::Counter(emulated_seconds, benchmark::Counter::kIsRate);
    state.counters["passes_per_wall_s"] =
        benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kIsRate);
}
BENCHMARK(WholeStoredIntro)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The bytes an ordinary pass moves: the scroller's band shift (9,280), its two glyph
// columns (58) and the palette upload (768); the reveal's first step adds 63,680.
void MemcpyOfAPassesBytes(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(MemcpyOfAPassesBytes)->Arg(9280 + 58 + 768)->Arg(63680 + 9280 + 58 + 768);

}  // namespace

BENCHMARK_MAIN();
