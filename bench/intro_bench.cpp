// How fast the emulated PC plays the stored intro, beside a plain memcpy of the bytes the
// run writes (the floor of any machine that plays it; --run-writes=N, as bench/run_writes
// counts them), and what one frame's work costs beside a memcpy of the bytes it moves.
// The machine is the only retrace::Pc of this program, as of retrace itself, so that the
// link-time optimisation treats their calls alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "bench/space_at_first_poll.h"
#include "image/embedded_image.h"
#include "model/flags.h"
#include "pc/machine.h"
#include "runner/intro.h"

namespace {

void WholeStoredIntro(benchmark::State& state) {
    double emulated_seconds = 0;
    uint64_t passes = 0;
    for (auto _ : state) {
        retrace::pc::Machine machine(retrace::pc::MachineConfig{},
                                     retrace::image::embedded_image());
        retrace::bench::SpaceAtFirstPoll space;
        machine.add_observer(&space);
        retrace::run_intro(machine);
        emulated_seconds += retrace::pc::to_seconds(machine.now());
        passes += space.passes;
    }
    state.counters["emulated_s_per_wall_s"] =
        benchmark::Counter(emulated_seconds, benchmark::Counter::kIsRate);
    state.counters["passes_per_wall_s"] =
        benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kIsRate);
}
BENCHMARK(WholeStoredIntro)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The bytes the stored run writes, as bench/run_writes counts them: --run-writes=N.
uint64_t run_writes = 0;

// The floor of the whole run: a memcpy of the bytes it writes, a framebuffer at a time,
// from one buffer to another that the cache holds.
void MemcpyOfTheRunsWrites(benchmark::State& state) {
    constexpr size_t kFramebuffer = 64000;
    const uint64_t total = run_writes;
    if (total == 0) {
        state.SkipWithError("no --run-writes=N (bench/run_writes counts them)");
        return;
    }
    std::vector<uint8_t> from(kFramebuffer, 1), to(kFramebuffer);
    for (auto _ : state) {
        for (uint64_t done = 0; done < total; done += kFramebuffer) {
            std::memcpy(to.data(), from.data(), std::min<uint64_t>(kFramebuffer, total - done));
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
    }
    state.counters["bytes_written"] = static_cast<double>(total);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(MemcpyOfTheRunsWrites)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    constexpr std::string_view kRunWrites = "--run-writes=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!argument.starts_with(kRunWrites)) {
            std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
            return 2;
        }
        run_writes = std::strtoull(argv[i] + kRunWrites.size(), nullptr, 10);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
