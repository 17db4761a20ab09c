// The trace of a run: one JSON object per line for every frame-loop pass and every
// event of the machine, written as the run goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/trace/pass_recorder.h"
#include "host/trace/trace_lines.h"
#include "output/output_file.h"
#include "pc/machine.h"
#include "refusal/refusal.h"

namespace retrace::host {

// Written as every output is (output/output_file.h): whole lines only, so that a trace
// finished early (a signal, a full disk elsewhere) ends at a whole line.
class TraceWriter final : public pc::Observer, private RecordListener {
public:
    // Writes to `file`, opened by the caller; one that could not be created is the
    // problem from the start.
    explicit TraceWriter(output::OutputFile file);

    void on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) override;
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override;

    // The first write that failed, in one line naming the file: the run should stop, with
    // its exit code (kExitWriteFailed).
    const std::optional<Refusal>& problem() const { return problem_; }

    // Writes out what is buffered and puts the file in place; false when a write failed,
    // and then nothing is left of it.
    bool finish();
    // Drops the file: a run that never started.
    void abandon() { file_.abandon(); }
    const std::string& path() const { return file_.name(); }

private:
    void pass_recorded(pc::Machine& machine, const PassRecord& record) override;
    void event_recorded(pc::Machine& machine, const pc::MachineEvent& event,
                        const Moment& at) override;
    void exit_hold_recorded(pc::Machine& machine, const Moment& at) override;
    void write(std::string line);
    void fail();  // the first problem stays

    output::OutputFile file_;
    std::optional<Refusal> problem_;
    PassRecorder recorder_{*this};
};

}  // namespace retrace::host
