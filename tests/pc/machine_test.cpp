#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "machine_fixture.h"
#include "tests/case_name.h"

namespace retrace::pc::testing {
namespace {

void discard_key(Pc& pc) {
    pc.in(0x60);
    const uint8_t port_b = pc.in(0x61);
    pc.out(0x61, port_b | 0x80);
    pc.out(0x61, port_b);
    pc.out(0x20, 0x20);
}

// A miniature of the intro: mode 13h, its own keyboard handler, frames that draw what
// the keyboard port shows and fade the palette, a text screen with the row scan moving,
// and exit once Space is seen.
void miniature(Machine& machine) {
    machine.bios_set_video_mode(0x13);
    const uint16_t image = machine.image_segment();
    const FarPtr saved{machine.peek16(0, 0x24), machine.peek16(0, 0x26)};
    set_vector(machine, 9, machine.handler_address(discard_key));
    for (uint16_t frame = 0; frame < 200; ++frame) {
        const uint8_t key = machine.in(0x60);
        machine.fill(0xA000, static_cast<uint16_t>(frame * 320), key, 320);
        machine.poke8(image, static_cast<uint16_t>(kPaletteOffset + (frame % 768)),
                      static_cast<uint8_t>(frame));
        frame_sync(machine);
        if (key == 0x39) break;
    }
    machine.bios_set_video_mode(0x03);
    for (uint8_t value = 0x11; value <= 0x1F; ++value) {
        wait_retrace_end(machine);
        machine.out(0x3D4, 0x08);
        machine.out(0x3D5, value);
    }
    set_vector(machine, 9, saved);
    machine.dos_exit(0);
}

struct Trace {
    std::vector<std::tuple<int, uint8_t, uint8_t, Time>> events;
    std::vector<Time> refreshes;
    std::vector<uint8_t> framebuffer;
    std::vector<uint8_t> dac;
    Time end = 0;
    bool operator==(const Trace&) const = default;
};

Trace trace_of_miniature() {
    Machine machine(MachineConfig{}, blank_image());
    Log log;
    machine.add_observer(&log);
    const Time start = machine.now();
    machine.key_down(start + from_microseconds(250'000), Key{0x1E});
    machine.key_up(start + from_microseconds(1'400'000), Key{0x1E});
    machine.key_down(start + from_microseconds(1'500'000), Key{0x4B, true});
    machine.key_up(start + from_microseconds(1'520'000), Key{0x4B, true});
    machine.key_down(start + from_microseconds(2'000'000), kSpace);
    machine.key_up(start + from_microseconds(2'100'000), kSpace);
    miniature(machine);
    Trace trace;
    for (size_t i = 0; i < log.events.size(); ++i) {
        const MachineEvent& e = log.events[i];
        trace.events.emplace_back(static_cast<int>(e.kind), e.value, e.number, log.event_times[i]);
    }
    for (const auto& refresh : log.refreshes) trace.refreshes.push_back(refresh.at);
    trace.framebuffer.assign(machine.framebuffer().begin(), machine.framebuffer().end());
    trace.dac.assign(machine.dac().begin(), machine.dac().end());
    trace.end = machine.now();
    return trace;
}

TEST(Determinism, TwoRunsOfTheSameProgramAndKeysAreIdentical) {
    const Trace first = trace_of_miniature();
    const Trace second = trace_of_miniature();
    EXPECT_GT(first.refreshes.size(), 140u);
    EXPECT_EQ(first.events.size(), 2u + 2u + 15u + 1u);  // modes, vectors, row scans, exit
    EXPECT_TRUE(first == second);
}

class MachineRun : public MachineTest {};

TEST_F(MachineRun, TimeLimitStopsTheRunAtTheLimit) {
    machine_.bios_set_video_mode(0x13);
    const Time limit = machine_.now() + from_microseconds(50'000);
    machine_.set_time_limit(limit);
    EXPECT_THROW(for (;;) frame_sync(machine_);, RunStopped);
    EXPECT_EQ(machine_.now(), limit);
    EXPECT_EQ(log_.refreshes.size(), 3u);  // every retrace start before the limit
}

struct StopAtRefresh final : Observer {
    void on_refresh(Machine& machine, uint64_t number) override {
        if (number == 2) {
            machine.request_stop();
            stopped_at = machine.now();
        }
    }
    Time stopped_at = 0;
};

TEST_F(MachineRun, StopRequestEndsTheRunAtTheNextOperation) {
    StopAtRefresh stop;
    machine_.add_observer(&stop);
    int frames = 0;
    try {
        for (;;) {
            frame_sync(machine_);
            ++frames;
        }
    } catch (const RunStopped&) {
    }
    EXPECT_EQ(frames, 2);
    // The poll that saw the retrace completed; the next operation threw.
    EXPECT_LE(machine_.now() - stop.stopped_at, kIoCycle);
    EXPECT_THROW(machine_.peek8(0, 0), RunStopped);
    EXPECT_THROW(machine_.poke8(0, 0, 1), RunStopped);
}

TEST_F(MachineRun, PresetRowScanWritesAreReported) {
    machine_.out(0x3D4, 0x08);
    machine_.out(0x3D5, 0x11);
    machine_.out(0x3D4, 0x0A);
    machine_.out(0x3D5, 0x2D);  // cursor start, cursor off
    machine_.out(0x3D4, 0x08);
    machine_.out(0x3D5, 0x00);
    const auto scans = log_.of_kind(MachineEvent::Kind::preset_row_scan);
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(scans[0].value, 0x11);
    EXPECT_EQ(scans[1].value, 0x00);
    EXPECT_EQ(machine_.preset_row_scan(), 0);
    EXPECT_FALSE(machine_.cursor_shown());
    machine_.out(0x3D4, 0x0B);
    EXPECT_EQ(machine_.in(0x3D5), 0x0E);
}

TEST_F(MachineRun, OnlyPortAccessesAndWaitsTakeTime) {
    const Time start = machine_.now();
    machine_.poke8(0x1000, 0, 1);
    machine_.copy(0x1000, 0x100, 0x1000, 0, 0x100);
    machine_.peek16(0x1000, 0);
    machine_.cli();
    machine_.sti();
    machine_.checkpoint(Checkpoint::exit_hold, 0);
    EXPECT_EQ(machine_.now(), start);
    machine_.in(0x61);
    machine_.out(0x61, 0);
    EXPECT_EQ(machine_.now(), start + 2 * kIoCycle);
    Registers registers{1, 2, 3, 4};
    machine_.far_call({0x000F, 0x1EFE}, registers);
    EXPECT_GT(machine_.now(), start + 2 * kIoCycle);
    EXPECT_EQ(registers.ax, 1);
    EXPECT_EQ(registers.dx, 4);
    ASSERT_EQ(log_.checkpoints.size(), 1u);
    EXPECT_EQ(log_.checkpoints[0].first, Checkpoint::exit_hold);
}

TEST_F(MachineRun, LastWaitNamesWhatTheProgramWaitedOn) {
    EXPECT_EQ(machine_.last_wait(), Wait::none);
    machine_.in(0x3DA);
    EXPECT_EQ(machine_.last_wait(), Wait::retrace);
    machine_.in(0x60);
    EXPECT_EQ(machine_.last_wait(), Wait::keyboard_port);
    machine_.bios_wait(10);
    EXPECT_EQ(machine_.last_wait(), Wait::bios_wait);
    machine_.key_down(machine_.now(), Key{0x1E});
    machine_.dos_read_key();  // the BIOS handler's read of 60h does not count
    EXPECT_EQ(machine_.last_wait(), Wait::dos_key);
}

TEST_F(MachineRun, ImageLiesAtItsLoadSegment) {
    std::vector<uint8_t> image = blank_image();
    image[0] = 0xAB;
    image[kImageBytes - 1] = 0xCD;
    MachineConfig config;
    config.image_segment = 0x1234;
    Machine machine(config, image);
    EXPECT_EQ(machine.image_segment(), 0x1234);
    EXPECT_EQ(machine.memory().bytes()[0x12340], 0xAB);
    EXPECT_EQ(machine.memory().bytes()[0x12340 + kImageBytes - 1], 0xCD);
}

struct BadConfig {
    const char* name;
    size_t image_bytes;
    double refresh_hz;
    uint16_t image_segment;
};

class MachineConstruction : public ::testing::TestWithParam<BadConfig> {};

TEST_P(MachineConstruction, RefusesWhatItCannotRun) {
    MachineConfig config;
    config.refresh_hz = GetParam().refresh_hz;
    config.image_segment = GetParam().image_segment;
    const std::vector<uint8_t> image(GetParam().image_bytes, 0);
    EXPECT_THROW(Machine(config, image), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, MachineConstruction,
    ::testing::Values(BadConfig{"image_too_short", kImageBytes - 1, 0, 0x2000},
                      BadConfig{"image_too_long", kImageBytes + 1, 0, 0x2000},
                      BadConfig{"negative_rate", kImageBytes, -70, 0x2000},
                      BadConfig{"rate_not_a_number", kImageBytes, std::nan(""), 0x2000},
                      BadConfig{"rate_too_high", kImageBytes, 5'000, 0x2000},
                      BadConfig{"no_room_for_the_driver", kImageBytes, 0, 0x0100},
                      BadConfig{"image_past_conventional_memory", kImageBytes, 0, 0x9000}),
    testing_support::CaseName());

}  // namespace
}  // namespace retrace::pc::testing
