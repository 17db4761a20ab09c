#include "pc/scheduler.h"

#include <cstdio>
#include <string>

#include "pc/machine.h"

namespace retrace::pc {

void Scheduler::reschedule() {
    next_event_ = std::min({raster_.next_retrace_start(), keyboard_.next_event(),
                            controller_.next_receive(keyboard_), pit_.next_interrupt()});
}

void Scheduler::advance_to(Time target) {
    advance_to(target, [] {});
}

// Everything due at now, the retrace start first: observers see the refresh that has
// just ended before anything else happens at that moment.
void Scheduler::run_due_events() {
    if (raster_.next_retrace_start() <= now_) {
        raster_.begin_retrace();
        ++refreshes_;
        listener_.retrace_started(refreshes_ - 1);
    }
    if (keyboard_.next_event() <= now_) keyboard_.advance_to(now_);
    if (controller_.next_receive(keyboard_) <= now_) {
        controller_.receive(keyboard_, now_);
        pic_.raise(kIrqKeyboard);
    }
    if (pit_.next_interrupt() <= now_) {
        pit_.interrupt_raised();
        pic_.raise(kIrqTimer);
    }
    reschedule();
}

void Scheduler::arrive(Time target) {
    if (target > limit_) {
        now_ = std::max(now_, limit_);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", to_seconds(limit_));
        throw RunStopped(std::string("the run reached its time limit of ") + seconds +
                         " emulated seconds");
    }
    now_ = std::max(now_, target);
}

uint32_t Scheduler::quiet_cycles() const {
    const Time bound = std::min(next_event_ == 0 ? 0 : next_event_ - 1, limit_);
    if (bound <= now_) return 0;
    return static_cast<uint32_t>(std::min<Time>((bound - now_) / kIoCycle, 0x10000));
}

}  // namespace retrace::pc
