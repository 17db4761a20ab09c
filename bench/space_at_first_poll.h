// The stored run's key: Space pressed as soon as the intro polls for it.
#pragma once

#include <cstdint>

#include "model/flags.h"
#include "pc/machine.h"

namespace retrace::bench {

class SpaceAtFirstPoll final : public pc::Observer {
public:
    void on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) override {
        if (what == Checkpoint::pass_begin) ++passes;
        if (what == Checkpoint::pass_begin && !pressed && (value & SPACE_POLL)) {
            machine.key_down(machine.now(), pc::kSpace);
            machine.key_up(machine.now() + pc::from_seconds(0.1), pc::kSpace);
            pressed = true;
        }
    }
    bool pressed = false;
    uint64_t passes = 0;
};

}  // namespace retrace::bench
