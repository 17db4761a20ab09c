// Follows what the intro is doing, so that a run stopped at its time limit can say
// what the intro was waiting for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pc/machine.h"

namespace retrace::host {

// What is known of the intro at the moment the run stopped.
struct IntroProgress {
    std::optional<uint8_t> last_snapshot;  // of the last frame-loop pass begun
    bool exit_hold_begun = false;
    uint8_t exit_options = 0;
    uint8_t effect_flags = 0;  // as the image holds them now
    pc::Wait last_wait = pc::Wait::none;
};

// "the intro is waiting for Space", "the frame loop is still running the scroller and
// the fade-in (EffectFlags 30h)", ...
std::string describe_wait(const IntroProgress& progress);

class RunWatcher final : public pc::Observer {
public:
    void on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) override;

    // The progress as it stands, with the image's bytes read from the machine.
    IntroProgress progress(pc::Machine& machine) const;

private:
    std::optional<uint8_t> last_snapshot_;
    bool exit_hold_begun_ = false;
};

}  // namespace retrace::host
