// A whole run of the intro on the emulated PC, recorded pass by pass: the fixture of
// the acceptance tests.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "host/trace/pass_recorder.h"
#include "pc/machine.h"

namespace retrace::acceptance {

using Pass = host::PassRecord;

struct Picture {
    std::vector<uint8_t> framebuffer;  // 64,000 bytes
    std::array<uint8_t, 768> dac{};
};

struct RunScript {
    std::optional<uint32_t> space_at_pass;  // Space goes down at the start of that pass
    std::vector<double> space_at_seconds;   // and at these emulated times
    std::optional<std::pair<double, double>> space_held;  // down from, up at
    std::vector<uint32_t> pictures_at;                    // passes whose end is kept as a Picture
    double max_seconds = 600;
    double refresh_hz = 0;
};

struct RecordedRun {
    std::vector<Pass> passes;  // passes that ended with frame_sync
    uint64_t last_pass_begun = 0;
    std::map<uint32_t, Picture> pictures;  // by pass number
    Picture after_start_up;                // at pass 1's start
    std::vector<uint8_t> preset_row_scans;
    std::vector<pc::MachineEvent> events;
    std::vector<uint8_t> text_at_exit_hold;  // 4,000 bytes
    std::vector<uint8_t> text_at_exit;
    double exit_hold_seconds = 0;
    double exit_seconds = 0;
    bool exited = false;
    bool stopped = false;  // RunStopped before the end
    uint8_t return_code = 0xFF;

    const Pass& pass(uint32_t number) const { return passes.at(number - 1); }
};

RecordedRun record_run(std::span<const uint8_t> image, const RunScript& script);

// The stored image with a few bytes changed.
std::vector<uint8_t> stored_image_with(std::initializer_list<std::pair<uint32_t, uint8_t>> bytes);

}  // namespace retrace::acceptance
