// How fast the emulated PC plays the stored intro, beside a plain memcpy of the bytes the
// run writes (the floor of any machine that plays it), and what one frame's work costs
// beside a memcpy of the bytes it moves.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// The machine as the intro sees it, counting the bytes the intro writes: to memory
// (byte and word stores, block copies and fills) and to ports (the palette uploads).
class WriteCounter final : public retrace::Pc {
public:
    explicit WriteCounter(pc::Machine& machine) : machine_(machine) {}
    uint64_t bytes = 0;

    uint8_t in(uint16_t port) override { return machine_.in(port); }
    void out(uint16_t port, uint8_t value) override {
        ++bytes;
        machine_.out(port, value);
    }
    void outs(uint16_t port, uint16_t segment, uint16_t offset, uint16_t count) override {
        bytes += count;
        machine_.outs(port, segment, offset, count);
    }
    void cli() override { machine_.cli(); }
    void sti() override { machine_.sti(); }
    uint8_t peek8(uint16_t segment, uint16_t offset) override {
        return machine_.peek8(segment, offset);
    }
    void poke8(uint16_t segment, uint16_t offset, uint8_t value) override {
        ++bytes;
        machine_.poke8(segment, offset, value);
    }
    uint16_t peek16(uint16_t segment, uint16_t offset) override {
        return machine_.peek16(segment, offset);
    }
    void poke16(uint16_t segment, uint16_t offset, uint16_t value) override {
        bytes += 2;
        machine_.poke16(segment, offset, value);
    }
    void copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment,
              uint16_t from_offset, uint16_t count) override {
        bytes += count;
        machine_.copy(to_segment, to_offset, from_segment, from_offset, count);
    }
    void fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) override {
        bytes += count;
        machine_.fill(segment, offset, value, count);
    }
    void fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) override {
        bytes += 2 * uint64_t{count};
        machine_.fill16(segment, offset, value, count);
    }
    uint16_t image_segment() override { return machine_.image_segment(); }
    retrace::FarPtr handler_address(retrace::InterruptHandler handler) override {
        return machine_.handler_address(handler);
    }
    void bios_set_video_mode(uint8_t mode) override { machine_.bios_set_video_mode(mode); }
    void bios_wait(uint32_t microseconds) override { machine_.bios_wait(microseconds); }
    void dos_print(uint16_t segment, uint16_t offset) override {
        machine_.dos_print(segment, offset);
    }
    uint8_t dos_read_key() override { return machine_.dos_read_key(); }
    void dos_exit(uint8_t return_code) override { machine_.dos_exit(return_code); }
    void far_call(retrace::FarPtr entry, retrace::Registers& registers) override {
        machine_.far_call(entry, registers);
    }
    void checkpoint(retrace::Checkpoint what, uint8_t value) override {
        machine_.checkpoint(what, value);
    }

private:
    pc::Machine& machine_;
};

// The bytes the stored run writes, counted once (the handlers the machine calls write a
// few more, left out).
uint64_t stored_run_writes() {
    pc::Machine machine(pc::MachineConfig{}, image::embedded_image());
    SpaceAtFirstPoll space;
    machine.add_observer(&space);
    WriteCounter counter(machine);
    retrace::run_intro(counter);
    return counter.bytes;
}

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

// The floor of the whole run: a memcpy of the bytes it writes, a framebuffer at a time,
// from one buffer to another that the cache holds.
void MemcpyOfTheRunsWrites(benchmark::State& state) {
    constexpr size_t kFramebuffer = 64000;
    static const uint64_t total = stored_run_writes();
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

BENCHMARK_MAIN();
