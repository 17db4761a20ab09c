#include "host/trace/pass_recorder.h"

namespace retrace::host {
namespace {

constexpr size_t kStepsAtMost = 8;  // one per EffectFlags bit

Moment moment_of(const pc::Machine& machine) {
    return {pc::to_seconds(machine.now()), machine.refresh_count()};
}

}  // namespace

PassRecorder::PassRecorder(RecordListener& listener) : listener_(listener) {
    pass_.steps.reserve(kStepsAtMost);
}

void PassRecorder::on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) {
    switch (what) {
        case Checkpoint::pass_begin:
            ++pass_.number;
            pass_.snapshot = value;
            pass_.steps.clear();
            break;
        case Checkpoint::step: pass_.steps.push_back(value); break;
        case Checkpoint::pass_end:
            pass_.flags = value;
            pass_.refresh = machine.refresh_count();
            pass_.time = pc::to_seconds(machine.now());
            pass_.framebuffer_crc = framebuffer_crc_(machine.framebuffer());
            pass_.palette_crc = crc32_of(machine.dac());
            listener_.pass_recorded(machine, pass_);
            break;
        case Checkpoint::exit_hold:
            listener_.exit_hold_recorded(machine, moment_of(machine));
            break;
    }
}

void PassRecorder::on_event(pc::Machine& machine, const pc::MachineEvent& event) {
    listener_.event_recorded(machine, event, moment_of(machine));
}

}  // namespace retrace::host
