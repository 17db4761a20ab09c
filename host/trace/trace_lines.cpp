#include "host/trace/trace_lines.h"

#include <array>
#include <charconv>

#include <nlohmann/json.hpp>

namespace retrace::host {
namespace {

constexpr std::array<std::string_view, 8> kStepNames = {
    "star_streaks_step", "picture_reveal_step", "space_poll",    "palette_cycle_step",
    "scroller_step",     "fade_in_step",        "fade_out_step", "sound_poll",
};

// One trace line, written field by field in order. Keys and names are the trace's own
// identifiers, which need no escaping; numbers of seconds go through the JSON library,
// whose shortest round-trip form the trace has always had.
class Line {
public:
    Line& number(std::string_view key, uint64_t value) {
        start(key);
        std::array<char, 20> digits;
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        text_.append(digits.data(), end);
        return *this;
    }
    Line& name(std::string_view key, std::string_view value) {
        start(key);
        quoted(value);
        return *this;
    }
    Line& step_names(std::string_view key, const std::vector<uint8_t>& bits) {
        start(key);
        text_ += '[';
        for (size_t i = 0; i < bits.size(); ++i) {
            if (i != 0) text_ += ',';
            quoted(step_name(bits[i]));
        }
        text_ += ']';
        return *this;
    }
    Line& seconds(std::string_view key, double value) {
        start(key);
        text_ += nlohmann::ordered_json(value).dump();
        return *this;
    }
    Line& moment(const Moment& at) {
        return seconds("time", at.time).number("refresh", at.refresh);
    }
    std::string end() {
        text_ += '}';
        return std::move(text_);
    }

private:
    void start(std::string_view key) {
        text_ += text_.size() == 1 ? "" : ",";
        quoted(key);
        text_ += ':';
    }
    void quoted(std::string_view text) {
        text_ += '"';
        text_ += text;
        text_ += '"';
    }

    std::string text_ = "{";
};

}  // namespace

std::string_view step_name(uint8_t bit) {
    return bit < kStepNames.size() ? kStepNames[bit] : std::string_view("unknown_step");
}

std::string pass_line(const PassRecord& record) {
    return Line()
        .number("pass", record.number)
        .number("refresh", record.refresh)
        .number("snapshot", record.snapshot)
        .step_names("steps", record.steps)
        .number("flags", record.flags)
        .number("fb", record.framebuffer_crc)
        .number("palette", record.palette_crc)
        .seconds("time", record.time)
        .end();
}

std::string event_line(const pc::MachineEvent& event, const Moment& at) {
    Line line;
    switch (event.kind) {
        case pc::MachineEvent::Kind::video_mode:
            line.name("event", "video_mode").number("mode", event.value);
            break;
        case pc::MachineEvent::Kind::vector:
            line.name("event", "vector")
                .number("vector", event.number)
                .number("segment", event.pointer.segment)
                .number("offset", event.pointer.offset);
            break;
        case pc::MachineEvent::Kind::preset_row_scan:
            line.name("event", "preset_row_scan").number("value", event.value);
            break;
        case pc::MachineEvent::Kind::exit:
            line.name("event", "exit").number("code", event.value);
            break;
        case pc::MachineEvent::Kind::timer:
            line.name("event", "timer").number("command", event.value).number("count", event.count);
            break;
        case pc::MachineEvent::Kind::sound_call:
            line.name("event", "sound_call")
                .number("function", event.registers.ax)
                .number("ax", event.registers.ax)
                .number("bx", event.registers.bx)
                .number("cx", event.registers.cx)
                .number("dx", event.registers.dx);
            break;
    }
    return line.moment(at).end();
}

std::string exit_hold_line(const Moment& at) {
    return Line().name("event", "exit_hold").moment(at).end();
}

}  // namespace retrace::host
