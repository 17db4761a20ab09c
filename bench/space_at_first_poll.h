// The stored run's key: Space pressed as soon as the intro polls for it.
#pragma once

#include <cstdint>

#include "model/flags.h"
#include "pc/machine.h"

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
