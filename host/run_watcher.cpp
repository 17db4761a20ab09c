#include "host/run_watcher.h"

#include <cstdio>

#include "model/flags.h"
#include "model/image_layout.h"

namespace host {

std::string describe_wait(const IntroProgress& progress) {
    if (progress.exit_hold_begun) {
        if ((progress.exit_options & retrace::EXIT_TIMED) == 0) {
            return "the intro is waiting for Space at the exit screen";
        }
        return "the intro is holding the exit screen";
    }
    if (progress.last_wait == pc::Wait::dos_key)
        return "the intro is waiting for a key at the sound menu";
    if (progress.last_snapshot && (*progress.last_snapshot & retrace::SPACE_POLL) != 0) {
        return "the intro is waiting for Space";
    }
    if (!progress.last_snapshot) return "the intro has not reached the frame loop";
    if (*progress.last_snapshot == 0)
        return "the intro has left the frame loop but not reached the exit screen's hold";
    char flags[4];
    std::snprintf(flags, sizeof flags, "%02X", progress.effect_flags);
    return std::string("the frame loop is still running with EffectFlags ") + flags + "h";
}

void RunWatcher::on_checkpoint(pc::Machine&, retrace::Checkpoint what, uint8_t value) {
    if (what == retrace::Checkpoint::pass_begin) last_snapshot_ = value;
    if (what == retrace::Checkpoint::exit_hold) exit_hold_begun_ = true;
}

IntroProgress RunWatcher::progress(pc::Machine& machine) const {
    const uint16_t image = machine.image_segment();
    IntroProgress progress;
    progress.last_snapshot = last_snapshot_;
    progress.exit_hold_begun = exit_hold_begun_;
    progress.exit_options = machine.memory().peek8(image, retrace::image::kExitOptions);
    progress.effect_flags = machine.memory().peek8(image, retrace::image::kEffectFlags);
    progress.last_wait = machine.last_wait();
    return progress;
}

}  // namespace host
