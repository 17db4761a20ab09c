#include "recorded_run.h"

#include <algorithm>

#include <zlib.h>

#include "image/embedded_image.h"
#include "runner/intro.h"

namespace acceptance {

namespace {

Picture take_picture(const pc::Machine& machine) {
    Picture picture;
    const auto fb = machine.framebuffer();
    picture.framebuffer.assign(fb.begin(), fb.end());
    std::copy(machine.dac().begin(), machine.dac().end(), picture.dac.begin());
    return picture;
}

uint32_t crc(std::span<const uint8_t> bytes) {
    return static_cast<uint32_t>(
        crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

class Recorder final : public pc::Observer {
public:
    Recorder(RecordedRun& run, const RunScript& script) : run_(run), script_(script) {}

    void on_checkpoint(pc::Machine& machine, retrace::Checkpoint what, uint8_t value) override {
        switch (what) {
            case retrace::Checkpoint::pass_begin:
                current_ = Pass{};
                current_.number = ++run_.last_pass_begun;
                current_.snapshot = value;
                if (current_.number == 1) run_.after_start_up = take_picture(machine);
                if (script_.space_at_pass == current_.number) {
                    machine.key_down(machine.now(), pc::kSpace);
                    machine.key_up(machine.now() + pc::from_seconds(0.1), pc::kSpace);
                }
                break;
            case retrace::Checkpoint::step:
                current_.steps.push_back(value);
                break;
            case retrace::Checkpoint::pass_end:
                current_.flags = value;
                current_.refresh = machine.refresh_count();
                current_.framebuffer_crc = crc(machine.framebuffer());
                current_.palette_crc = crc(machine.dac());
                run_.passes.push_back(current_);
                if (std::find(script_.pictures_at.begin(), script_.pictures_at.end(),
                              current_.number) != script_.pictures_at.end()) {
                    run_.pictures[current_.number] = take_picture(machine);
                }
                break;
            case retrace::Checkpoint::exit_hold: {
                const auto text = machine.text_memory();
                run_.text_at_exit_hold.assign(text.begin(), text.end());
                run_.exit_hold_seconds = pc::to_seconds(machine.now());
                break;
            }
        }
    }

    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override {
        run_.events.push_back(event);
        if (event.kind == pc::MachineEvent::Kind::preset_row_scan) {
            run_.preset_row_scans.push_back(event.value);
        }
        if (event.kind == pc::MachineEvent::Kind::exit) {
            const auto text = machine.text_memory();
            run_.text_at_exit.assign(text.begin(), text.end());
            run_.exit_seconds = pc::to_seconds(machine.now());
        }
    }

private:
    RecordedRun& run_;
    const RunScript& script_;
    Pass current_;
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
        retrace::run_intro(machine);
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

}  // namespace acceptance
