// What the machine's tests share: a machine on a blank image, small programs written
// against retrace::Pc as the intro writes them, and an observer that keeps a log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/machine.h"

namespace retrace::pc::testing {

inline constexpr uint32_t kImageBytes = 108'944;
inline constexpr uint16_t kPaletteOffset = 0x0807;  // where the test programs keep a palette

inline std::vector<uint8_t> blank_image() { return std::vector<uint8_t>(kImageBytes, 0); }

// The times of a run in I/O cycles, for messages that read.
inline double cycles(Time time) {
    return static_cast<double>(time) / static_cast<double>(kIoCycle);
}

struct Log final : Observer {
    struct Refresh {
        uint64_t number;
        Time at;
        uint8_t first_dac_level;
    };
    void on_refresh(Machine& machine, uint64_t number) override {
        refreshes.push_back({number, machine.now(), machine.dac()[0]});
    }
    void on_event(Machine& machine, const MachineEvent& event) override {
        events.push_back(event);
        event_times.push_back(machine.now());
    }
    void on_checkpoint(Machine&, Checkpoint what, uint8_t value) override {
        checkpoints.push_back({what, value});
    }
    std::vector<MachineEvent> of_kind(MachineEvent::Kind kind) const {
        std::vector<MachineEvent> found;
        for (const auto& event : events) {
            if (event.kind == kind) found.push_back(event);
        }
        return found;
    }
    std::vector<Refresh> refreshes;
    std::vector<MachineEvent> events;
    std::vector<Time> event_times;
    std::vector<std::pair<Checkpoint, uint8_t>> checkpoints;
};

// The intro's frame_sync: interrupts off, let a retrace in progress go by, wait for the
// next one to start, upload the palette, interrupts on.
inline void frame_sync(Pc& pc) {
    pc.cli();
    while (pc.in(0x3DA) & 0x08) {
    }
    while (!(pc.in(0x3DA) & 0x08)) {
    }
    pc.out(0x3C8, 0);
    pc.outs(0x3C9, pc.image_segment(), kPaletteOffset, 768);
    pc.sti();
}

inline void wait_retrace_end(Pc& pc) {
    while (!(pc.in(0x3DA) & 0x08)) {
    }
    while (pc.in(0x3DA) & 0x08) {
    }
}

// Writes a vector the way the intro does: offset, then segment, interrupts off.
inline void set_vector(Pc& pc, uint8_t number, FarPtr to) {
    pc.cli();
    pc.poke16(0, static_cast<uint16_t>(number * 4), to.offset);
    pc.poke16(0, static_cast<uint16_t>(number * 4 + 2), to.segment);
    pc.sti();
}

class MachineTest : public ::testing::Test {
protected:
    explicit MachineTest(MachineConfig config = {}) : machine_(config, blank_image()) {
        machine_.add_observer(&log_);
    }
    Machine machine_;
    Log log_;
};

}  // namespace retrace::pc::testing
