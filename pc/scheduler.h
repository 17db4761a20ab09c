// The machine's virtual time and what falls due in it: retrace starts, keyboard bytes
// reaching the controller, the timer's interrupts, and the host's time limit. Every
// operation happens at now; time moves on only through the scheduler, which stops at
// each event on the way and carries it out, so that events happen in time order and
// each at its own time. A keyboard byte raises IRQ 1 and a timer edge IRQ 0 at the PIC.
#pragma once

#include <algorithm>
#include <cstdint>

#include "pc/keyboard.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/time/clock.h"
#include "pc/vga/raster.h"

namespace retrace::pc {

class Scheduler {
public:
    // Told of each retrace start as it happens, before anything else at that moment.
    class Listener {
    public:
        // `ended` is the number of the refresh the retrace start ends.
        virtual void retrace_started(uint64_t ended) = 0;

    protected:
        ~Listener() = default;
    };

    Scheduler(Raster& raster, Keyboard& keyboard, KeyboardController& controller, Pit& pit,
              Pic& pic, Listener& listener)
        : raster_(raster), keyboard_(keyboard), controller_(controller), pit_(pit), pic_(pic),
          listener_(listener) {}

    Time now() const { return now_; }
    // The earliest time any device has something to do.
    Time next_event() const { return next_event_; }
    uint64_t refreshes() const { return refreshes_; }  // retrace starts since power-on

    // A run whose time would pass the limit stops with RunStopped at the limit.
    void set_limit(Time limit) { limit_ = limit; }

    // To be called whenever a device's next event may have moved: a key scheduled, a
    // count written, a mode set, the keyboard's output buffer read.
    void reschedule();

    // An operation's time passes, with the events it reaches.
    void pass(Time duration) {
        const Time target = now_ + duration;
        if (target < next_event_ && target <= limit_) {
            now_ = target;
        } else {
            advance_to(target);
        }
    }

    // Moves to `target`, carrying out every event due by then; after each, at_event()
    // runs at the event's time (a wait takes interrupts there). Past the limit, stops at
    // the limit with RunStopped.
    template <class AtEvent>
    void advance_to(Time target, AtEvent&& at_event) {
        const Time reachable = std::min(target, limit_);
        while (next_event_ <= reachable) {
            now_ = std::max(now_, next_event_);
            run_due_events();
            at_event();
        }
        arrive(target);
    }
    // The same with nothing at the events: an access's time, a poll's skip.
    void advance_to(Time target);

    // Whole I/O cycles from now in which no event falls due and the limit is not passed,
    // up to 65,536; an access of that many cycles can be carried out at once.
    uint32_t quiet_cycles() const;
    // Moves on by cycles that quiet_cycles() allowed.
    void pass_quiet_cycles(uint32_t cycles) { now_ += cycles * kIoCycle; }

private:
    void run_due_events();
    void arrive(Time target);

    Raster& raster_;
    Keyboard& keyboard_;
    KeyboardController& controller_;
    Pit& pit_;
    Pic& pic_;
    Listener& listener_;

    Time now_ = 0;
    Time next_event_ = 0;
    Time limit_ = kNever;
    uint64_t refreshes_ = 0;
};

}  // namespace retrace::pc
