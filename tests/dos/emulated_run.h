// The emulated PC's run of an image with the keys a DOSBox run was given: the sound
// menu's answer, Space seen in the same pass, and Space again to end an exit hold that
// waits for it. No sound driver is fitted: the intro's calls to it are events all the
// same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "run_record.h"

namespace retrace::dos_test {

struct EmulatedPlan {
    std::span<const uint8_t> image;
    // Where the image is loaded: the DOS run's segment, so that the segments the intro
    // passes to the sound driver are the same numbers on both sides.
    uint16_t image_segment = pc::MachineConfig{}.image_segment;
    std::optional<pc::Key> menu_key;  // typed at the start, for the sound menu
    uint32_t space_pass = 0;          // the pass whose space_poll sees Space
};

struct EmulatedRun {
    RunRecord run;
    bool exited = false;
    uint16_t timer_reload = 0;  // the image's TimerReload word at the exit hold
};

EmulatedRun run_emulated(const EmulatedPlan& plan);

}  // namespace retrace::dos_test
