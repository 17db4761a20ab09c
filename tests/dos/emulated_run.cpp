#include "emulated_run.h"

#include "host/trace/pass_recorder.h"
#include "model/image_layout.h"
#include "pc/machine.h"
#include "runner/intro.h"
#include "sound/sound.h"

namespace retrace::dos_test {

namespace {

constexpr double kMenuKeyAt = 0.5;
constexpr double kKeyHeld = 0.1;
// Space for an exit hold that waits for it: pressed this long after the hold begins.
constexpr double kHoldSpaceAfter = 0.5;
constexpr double kMaxSeconds = 120;

void press(pc::Machine& machine, double at_seconds, pc::Key key) {
    machine.key_down(pc::from_seconds(at_seconds), key);
    machine.key_up(pc::from_seconds(at_seconds + kKeyHeld), key);
}

class Recorder final : public pc::Observer, private host::RecordListener {
public:
    Recorder(EmulatedRun& run, const EmulatedPlan& plan) : run_(run), plan_(plan) {}

    void on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) override {
        passes_.on_checkpoint(machine, what, value);
        const double now = pc::to_seconds(machine.now());
        switch (what) {
            case Checkpoint::pass_begin:
                // A key that goes down at a pass's start reaches port 60h after that
                // pass's poll, so the pass before is the one to press it in.
                if (passes_.passes_begun() + 1 == plan_.space_pass) press(machine, now, pc::kSpace);
                break;
            case Checkpoint::step:
            case Checkpoint::pass_end: break;
            case Checkpoint::exit_hold: {
                const auto text = machine.text_memory();
                run_.run.text_at_exit_hold.assign(text.begin(), text.end());
                // Sound has stopped by now: TimerReload keeps its last value.
                run_.timer_reload = machine.peek16(machine.image_segment(), layout::kTimerReload);
                press(machine, now + kHoldSpaceAfter, pc::kSpace);
                break;
            }
        }
    }

    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override {
        passes_.on_event(machine, event);
        if (event.kind != pc::MachineEvent::Kind::exit) return;
        // The machine runs nothing after exit, so no Pc operation: the text as it shows.
        const auto text = machine.text_memory();
        run_.run.text_at_exit.assign(text.begin(), text.end());
    }

private:
    void pass_recorded(pc::Machine&, const host::PassRecord& pass) override {
        run_.run.passes.push_back({static_cast<uint32_t>(pass.number), pass.snapshot, pass.steps,
                                   pass.flags, pass.framebuffer_crc, pass.palette_crc});
    }

    EmulatedRun& run_;
    const EmulatedPlan& plan_;
    host::PassRecorder passes_{*this};
};

// The far calls to the sound driver's entry, which the machine reports whether a
// driver is fitted or not, and the Preset Row Scan writes.
class DriverAndCrtcRecorder final : public pc::Observer {
public:
    explicit DriverAndCrtcRecorder(RunRecord& run) : run_(run) {}

    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override {
        if (event.kind == pc::MachineEvent::Kind::sound_call) {
            const Registers& r = event.registers;
            const uint16_t word =
                machine.memory().peek16(machine.sound_driver_segment(), retrace::kSoundDriverWord);
            run_.driver_calls.push_back({r.ax, r.bx, r.cx, r.dx, word});
        } else if (event.kind == pc::MachineEvent::Kind::preset_row_scan) {
            run_.preset_row_scans.push_back(event.value);
        }
    }

private:
    RunRecord& run_;
};

}  // namespace

EmulatedRun run_emulated(const EmulatedPlan& plan) {
    EmulatedRun run;
    pc::Machine machine(pc::MachineConfig{.image_segment = plan.image_segment}, plan.image);
    Recorder recorder(run, plan);
    machine.add_observer(&recorder);
    DriverAndCrtcRecorder driver_and_crtc(run.run);
    machine.add_observer(&driver_and_crtc);
    machine.set_time_limit(pc::from_seconds(kMaxSeconds));
    if (plan.menu_key) press(machine, kMenuKeyAt, *plan.menu_key);
    try {
        run_intro(machine);
    } catch (const pc::RunStopped&) {
        return run;
    }
    run.exited = machine.exited();
    return run;
}

}  // namespace retrace::dos_test
