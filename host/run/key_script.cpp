#include "host/run/key_script.h"

#include <algorithm>

namespace retrace::host {
namespace {

struct Transition {
    pc::Time at;
    pc::Key key;
    bool down;
};

}  // namespace

KeyScript::KeyScript(std::vector<KeyPress> presses, std::vector<KeyHold> holds)
    : holds_(std::move(holds)) {
    for (const KeyPress& press : presses) {
        (press.pass != 0 ? pass_presses_ : timed_presses_).push_back(press);
    }
    std::stable_sort(pass_presses_.begin(), pass_presses_.end(),
                     [](const KeyPress& a, const KeyPress& b) { return a.pass < b.pass; });
}

void KeyScript::schedule_timed(pc::Machine& machine) const {
    std::vector<Transition> transitions;
    for (const KeyPress& press : timed_presses_) {
        transitions.push_back({pc::from_seconds(press.seconds), press.key, true});
        transitions.push_back({pc::from_seconds(press.seconds + kPressSeconds), press.key, false});
    }
    for (const KeyHold& hold : holds_) {
        transitions.push_back({pc::from_seconds(hold.down_seconds), hold.key, true});
        transitions.push_back({pc::from_seconds(hold.up_seconds), hold.key, false});
    }
    std::stable_sort(transitions.begin(), transitions.end(),
                     [](const Transition& a, const Transition& b) { return a.at < b.at; });
    for (const Transition& transition : transitions) {
        if (transition.down) {
            machine.key_down(transition.at, transition.key);
        } else {
            machine.key_up(transition.at, transition.key);
        }
    }
}

void KeyScript::on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t) {
    if (what != Checkpoint::pass_begin) return;
    ++pass_;
    while (next_pass_press_ < pass_presses_.size() &&
           pass_presses_[next_pass_press_].pass == pass_) {
        const KeyPress& press = pass_presses_[next_pass_press_++];
        const pc::Time now = machine.now();
        machine.key_down(now, press.key);
        machine.key_up(now + pc::from_seconds(kPressSeconds), press.key);
    }
}

}  // namespace retrace::host
