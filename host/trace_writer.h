// The trace of a run: one JSON object per line for every frame-loop pass and every
// event of the machine, written as the run goes.
#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/pass_recorder.h"
#include "pc/machine.h"

namespace host {

// The step operation the frame loop calls for an EffectFlags bit (0 to 7).
std::string_view step_name(uint8_t bit);

// The lines of the trace, without their line ends.
std::string pass_line(const PassRecord& record);
std::string event_line(const pc::MachineEvent& event, const Moment& at);
std::string exit_hold_line(const Moment& at);

struct TraceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TraceWriter final : public pc::Observer, private RecordListener {
public:
    // Creates the file; throws TraceError, in one line naming it, when it cannot.
    explicit TraceWriter(const std::string& path);

    void on_checkpoint(pc::Machine& machine, retrace::Checkpoint what, uint8_t value) override;
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override;

    // Writes out what is buffered; false when any write failed.
    bool finish();
    const std::string& path() const { return path_; }

private:
    void pass_recorded(pc::Machine& machine, const PassRecord& record) override;
    void event_recorded(pc::Machine& machine, const pc::MachineEvent& event,
                        const Moment& at) override;
    void exit_hold_recorded(pc::Machine& machine, const Moment& at) override;
    void write(const std::string& line);

    std::string path_;
    std::vector<char> buffer_;
    std::ofstream out_;
    PassRecorder recorder_{*this};
};

}  // namespace host
