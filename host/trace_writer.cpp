#include "host/trace_writer.h"

#include <array>

#include <nlohmann/json.hpp>

namespace host {
namespace {

constexpr std::array<std::string_view, 8> kStepNames = {
    "star_streaks_step", "picture_reveal_step", "space_poll",    "palette_cycle_step",
    "scroller_step",     "fade_in_step",        "fade_out_step", "sound_poll",
};

output::OutputFile open_output(const std::string& path) {
    try {
        return output::OutputFile(path);
    } catch (const output::OutputError& error) {
        throw TraceError(error.what());
    }
}

void add_moment(nlohmann::ordered_json& line, const Moment& at) {
    line["time"] = at.time;
    line["refresh"] = at.refresh;
}

}  // namespace

std::string_view step_name(uint8_t bit) {
    return bit < kStepNames.size() ? kStepNames[bit] : std::string_view("unknown_step");
}

std::string pass_line(const PassRecord& record) {
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    for (uint8_t bit : record.steps) steps.push_back(step_name(bit));
    nlohmann::ordered_json line;
    line["pass"] = record.number;
    line["refresh"] = record.refresh;
    line["snapshot"] = record.snapshot;
    line["steps"] = std::move(steps);
    line["flags"] = record.flags;
    line["fb"] = record.framebuffer_crc;
    line["palette"] = record.palette_crc;
    line["time"] = record.time;
    return line.dump();
}

std::string event_line(const pc::MachineEvent& event, const Moment& at) {
    nlohmann::ordered_json line;
    switch (event.kind) {
        case pc::MachineEvent::Kind::video_mode:
            line["event"] = "video_mode";
            line["mode"] = event.value;
            break;
        case pc::MachineEvent::Kind::vector:
            line["event"] = "vector";
            line["vector"] = event.number;
            line["segment"] = event.pointer.segment;
            line["offset"] = event.pointer.offset;
            break;
        case pc::MachineEvent::Kind::preset_row_scan:
            line["event"] = "preset_row_scan";
            line["value"] = event.value;
            break;
        case pc::MachineEvent::Kind::exit:
            line["event"] = "exit";
            line["code"] = event.value;
            break;
        case pc::MachineEvent::Kind::timer:
            line["event"] = "timer";
            line["command"] = event.value;
            line["count"] = event.count;
            break;
        case pc::MachineEvent::Kind::sound_call:
            line["event"] = "sound_call";
            line["function"] = event.registers.ax;
            line["ax"] = event.registers.ax;
            line["bx"] = event.registers.bx;
            line["cx"] = event.registers.cx;
            line["dx"] = event.registers.dx;
            break;
    }
    add_moment(line, at);
    return line.dump();
}

std::string exit_hold_line(const Moment& at) {
    nlohmann::ordered_json line;
    line["event"] = "exit_hold";
    add_moment(line, at);
    return line.dump();
}

TraceWriter::TraceWriter(const std::string& path) : file_(open_output(path)) {}

void TraceWriter::on_checkpoint(pc::Machine& machine, retrace::Checkpoint what, uint8_t value) {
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
    if (file_.failed()) problem_ = file_.error()->what();
}

bool TraceWriter::finish() {
    const bool written = file_.commit();
    if (!written && !problem_) problem_ = file_.error()->what();
    return written;
}

}  // namespace host
