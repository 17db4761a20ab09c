// The scripted keys of a run: presses and holds at emulated times, and presses at the
// start of given frame-loop passes.
#pragma once

#include <cstdint>
#include <vector>

#include "host/run/run_options.h"
#include "pc/machine.h"

namespace retrace::host {

class KeyScript final : public pc::Observer {
public:
    KeyScript(std::vector<KeyPress> presses, std::vector<KeyHold> holds);

    // Hands the keyboard every transition that has a time of its own, earliest first;
    // called once, before the run.
    void schedule_timed(pc::Machine& machine) const;

    // A pass press goes down as its pass begins, before the pass's steps.
    void on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) override;

private:
    std::vector<KeyPress> timed_presses_;
    std::vector<KeyPress> pass_presses_;  // by pass number
    std::vector<KeyHold> holds_;
    size_t next_pass_press_ = 0;
    uint64_t pass_ = 0;
};

}  // namespace retrace::host
