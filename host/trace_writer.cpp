#include "host/trace_writer.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <zlib.h>

namespace host {
namespace {

constexpr std::array<std::string_view, 8> kStepNames = {
    "star_streaks_step", "picture_reveal_step", "space_poll",    "palette_cycle_step",
    "scroller_step",     "fade_in_step",        "fade_out_step", "sound_poll",
};

constexpr size_t kWriteBufferBytes = 1 << 20;

void add_moment(nlohmann::ordered_json& line, double time, uint64_t refresh) {
    line["time"] = time;
    line["refresh"] = refresh;
}

}  // namespace

std::string_view step_name(uint8_t bit) {
    return bit < kStepNames.size() ? kStepNames[bit] : std::string_view("unknown_step");
}

uint32_t crc32_of(std::span<const uint8_t> bytes) {
    return static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

nlohmann::ordered_json pass_line(const PassRecord& record) {
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    for (uint8_t bit : record.steps) steps.push_back(step_name(bit));
    nlohmann::ordered_json line;
    line["pass"] = record.pass;
    line["refresh"] = record.refresh;
    line["snapshot"] = record.snapshot;
    line["steps"] = std::move(steps);
    line["flags"] = record.flags;
    line["fb"] = record.framebuffer_crc;
    line["palette"] = record.palette_crc;
    line["time"] = record.time;
    return line;
}

nlohmann::ordered_json event_line(const pc::MachineEvent& event, double time, uint64_t refresh) {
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
    add_moment(line, time, refresh);
    return line;
}

nlohmann::ordered_json exit_hold_line(double time, uint64_t refresh) {
    nlohmann::ordered_json line;
    line["event"] = "exit_hold";
    add_moment(line, time, refresh);
    return line;
}

TraceWriter::TraceWriter(const std::string& path) : path_(path), buffer_(kWriteBufferBytes) {
    // The buffer is given before the file opens: libstdc++ takes it only then.
    out_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    out_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_) {
        throw TraceError("cannot create the trace file " + path + ": " + std::strerror(errno));
    }
    pass_.steps.reserve(kStepNames.size());
}

void TraceWriter::on_checkpoint(pc::Machine& machine, retrace::Checkpoint what, uint8_t value) {
    switch (what) {
        case retrace::Checkpoint::pass_begin:
            ++pass_.pass;
            pass_.snapshot = value;
            pass_.steps.clear();
            break;
        case retrace::Checkpoint::step:
            pass_.steps.push_back(value);
            break;
        case retrace::Checkpoint::pass_end:
            pass_.flags = value;
            pass_.refresh = machine.refresh_count();
            pass_.time = pc::to_seconds(machine.now());
            pass_.framebuffer_crc = crc32_of(machine.framebuffer());
            pass_.palette_crc = crc32_of(machine.dac());
            write(pass_line(pass_));
            break;
        case retrace::Checkpoint::exit_hold:
            write(exit_hold_line(pc::to_seconds(machine.now()), machine.refresh_count()));
            break;
    }
}

void TraceWriter::on_event(pc::Machine& machine, const pc::MachineEvent& event) {
    write(event_line(event, pc::to_seconds(machine.now()), machine.refresh_count()));
}

void TraceWriter::write(const nlohmann::ordered_json& line) { out_ << line.dump() << '\n'; }

bool TraceWriter::finish() {
    out_.flush();
    return static_cast<bool>(out_);
}

}  // namespace host
