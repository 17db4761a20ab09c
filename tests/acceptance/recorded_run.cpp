#include "recorded_run.h"

#include <algorithm>

#include "image/embedded_image.h"
#include "runner/intro.h"

namespace retrace::acceptance {

namespace {

Picture take_picture(const pc::Machine& machine) {
    Picture picture;
    const auto fb = machine.framebuffer();
    picture.framebuffer.assign(fb.begin(), fb.end());
    std::copy(machine.dac().begin(), machine.dac().end(), picture.dac.begin());
    return picture;
}

// The script's keys and the moments it keeps, on top of the recorded passes and events.
class Recorder final : public pc::Observer, private host::RecordListener {
public:
    Recorder(RecordedRun& run, const RunScript& script) : run_(run), script_(script) {}

    void on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) override {
        passes_.on_checkpoint(machine, what, value);
        if (what != Checkpoint::pass_begin) return;
        run_.last_pass_begun = passes_.passes_begun();
        if (run_.last_pass_begun == 1) run_.after_start_up = take_picture(machine);
        if (script_.space_at_pass == run_.last_pass_begun) {
            machine.key_down(machine.now(), pc::kSpace);
            machine.key_up(machine.now() + pc::from_seconds(0.1), pc::kSpace);
        }
    }

    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override {
        passes_.on_event(machine, event);
    }

private:
    void pass_recorded(pc::Machine& machine, const Pass& pass) override {
        run_.passes.push_back(pass);
        if (std::find(script_.pictures_at.begin(), script_.pictures_at.end(), pass.number) !=
            script_.pictures_at.end()) {
            run_.pictures[static_cast<uint32_t>(pass.number)] = take_picture(machine);
        }
    }

    void event_recorded(pc::Machine& machine, const pc::MachineEvent& event,
                        const host::Moment& at) override {
        run_.events.push_back(event);
        if (event.kind == pc::MachineEvent::Kind::preset_row_scan) {
            run_.preset_row_scans.push_back(event.value);
        }
        if (event.kind == pc::MachineEvent::Kind::exit) {
            const auto text = machine.text_memory();
            run_.text_at_exit.assign(text.begin(), text.end());
            run_.exit_seconds = at.time;
        }
    }

    void exit_hold_recorded(pc::Machine& machine, const host::Moment& at) override {
        const auto text = machine.text_memory();
        run_.text_at_exit_hold.assign(text.begin(), text.end());
        run_.exit_hold_seconds = at.time;
    }

    RecordedRun& run_;
    const RunScript& script_;
    host::PassRecorder passes_{*this};
};

}  // namespace

RecordedRun record_run(std::span<const uint8_t> image, const RunScript& script) {
    RecordedRun run;
    pc::MachineConfig config;
    config.refresh_hz = script.refresh_hz;
    pc::Machine machine(config, image);
    Recorder recorder(run, script);
    machine.add_observer(&recorder);
    machine.set_time_limit(pc::from_seconds(script.max_seconds));
    for (const double at : script.space_at_seconds) {
        machine.key_down(pc::from_seconds(at), pc::kSpace);
        machine.key_up(pc::from_seconds(at + 0.1), pc::kSpace);
    }
    if (script.space_held) {
        machine.key_down(pc::from_seconds(script.space_held->first), pc::kSpace);
        machine.key_up(pc::from_seconds(script.space_held->second), pc::kSpace);
    }
    try {
        run_intro(machine);
    } catch (const pc::RunStopped&) {
        run.stopped = true;
    }
    run.exited = machine.exited();
    if (run.exited) run.return_code = machine.return_code();
    return run;
}

std::vector<uint8_t> stored_image_with(std::initializer_list<std::pair<uint32_t, uint8_t>> bytes) {
    const auto stored = image::embedded_image();
    std::vector<uint8_t> copy(stored.begin(), stored.end());
    for (const auto& [offset, value] : bytes) copy.at(offset) = value;
    return copy;
}

}  // namespace retrace::acceptance
