#include "host/trace/trace_writer.h"

namespace retrace::host {

TraceWriter::TraceWriter(output::OutputFile file) : file_(std::move(file)) {
    if (file_.failed()) fail();
}

void TraceWriter::on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) {
    recorder_.on_checkpoint(machine, what, value);
}

void TraceWriter::on_event(pc::Machine& machine, const pc::MachineEvent& event) {
    recorder_.on_event(machine, event);
}

void TraceWriter::pass_recorded(pc::Machine&, const PassRecord& record) {
    write(pass_line(record));
}

void TraceWriter::event_recorded(pc::Machine&, const pc::MachineEvent& event, const Moment& at) {
    write(event_line(event, at));
}

void TraceWriter::exit_hold_recorded(pc::Machine&, const Moment& at) { write(exit_hold_line(at)); }

void TraceWriter::write(std::string line) {
    if (problem_) return;
    line += '\n';
    file_.write(line);
    if (file_.failed()) fail();
}

bool TraceWriter::finish() {
    const bool written = file_.commit();
    if (!written) fail();
    return written;
}

void TraceWriter::fail() {
    if (!problem_) problem_ = Refusal{file_.error()->message(), kExitWriteFailed};
}

}  // namespace retrace::host
