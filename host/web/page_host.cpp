#include "host/web/page_host.h"

#include <algorithm>
#include <cmath>

#include "host/trace/trace_lines.h"

namespace retrace::host::web {
namespace {

// An animation frame's time and a due time this close count as the same moment.
constexpr double kFrameTolerance = 0.001;

// A key's keys go down in order and come up in reverse order.
void send_stroke(pc::Machine& machine, pc::Time at, const KeyStroke& stroke, bool down) {
    if (down) {
        for (uint8_t i = 0; i < stroke.count; ++i) machine.key_down(at, stroke.keys[i]);
    } else {
        for (uint8_t i = stroke.count; i-- > 0;) machine.key_up(at, stroke.keys[i]);
    }
}

}  // namespace

void to_rgba(std::span<const uint32_t> pixels, std::vector<uint8_t>& rgba) {
    rgba.resize(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgba[i * 4] = static_cast<uint8_t>(pixels[i] >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
        rgba[i * 4 + 3] = 0xFF;
    }
}

std::optional<DumpMoment> parse_pause_moment(std::string_view text) {
    const std::optional<DumpMoment> moment = parse_dump_moment(text);
    if (!moment || moment->kind == DumpMoment::Kind::seconds ||
        (moment->kind == DumpMoment::Kind::refresh && moment->refresh == 0))
        return std::nullopt;
    return moment;
}

std::optional<std::vector<KeyHold>> parse_key_holds(std::string_view text) {
    std::vector<KeyHold> holds;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const size_t at = item.find('@');
        if (at == std::string_view::npos) return std::nullopt;
        const std::optional<SecondsSpan> span = parse_seconds_span(item.substr(at + 1));
        if (!pc_key_stroke(item.substr(0, at)) || !span) return std::nullopt;
        holds.push_back({std::string(item.substr(0, at)), span->from, span->to});
        if (comma != std::string_view::npos && text.empty()) return std::nullopt;
    }
    return holds;
}

PageHost::PageHost(PageSide& side, pc::TextFont font, const PageRunOptions& options)
    : side_(side), picture_(std::move(font)), options_(options), monitor_hz_(options.monitor_hz) {}

// The keyboard keeps what it is given in the order of its times.
void schedule_key_holds(pc::Machine& machine, std::span<const KeyHold> holds,
                        const std::function<void(const KeyHold&, bool, pc::Time)>& sent) {
    for (const KeyHold& hold : holds) {
        const KeyStroke stroke = *pc_key_stroke(hold.code);
        for (const auto& [seconds, down] :
             {std::pair{hold.from_seconds, true}, std::pair{hold.to_seconds, false}}) {
            // To the nearest tick, not down as pc::from_seconds: a time the page wrote as
            // decimal seconds comes back to the tick it was.
            const auto tick = static_cast<pc::Time>(std::llround(seconds * pc::kTicksPerSecond));
            const pc::Time at = std::max(machine.now(), tick);
            if (sent) sent(hold, down, at);
            send_stroke(machine, at, stroke, down);
        }
    }
}

void PageHost::schedule_keys(pc::Machine& machine) {
    schedule_key_holds(machine, options_.keys, [&](const KeyHold& hold, bool down, pc::Time at) {
        side_.key_sent(hold.code, down, pc::to_seconds(at));
    });
}

// The monitor shows, at each of its blanks, the last refresh that has ended by then.
// The page knows when its blanks come, from the animation frames' own times: one
// monitor period apart from the last. So a refresh is left out when the next one is
// due by the frame at which it would be shown: the intro goes on at once, and a page
// that fell behind catches up that way too. Every refresh shown is therefore shown
// less than one refresh after it was due, unless the browser lets a frame pass.
void PageHost::on_refresh(pc::Machine& machine, uint64_t number) {
    if (pause_if_asked(machine, DumpMoment{DumpMoment::Kind::refresh, 0, number}, number)) return;
    // A step: the refresh after the one paused at is shown and paused at, whether or
    // not the pacer would leave it out.
    if (pace_.take_pause_wanted()) {
        hold(machine, number);
        return;
    }
    if (pace_.take_fast_change(machine.now(), side_.wall_seconds())) show_state(number);
    if (pace_.fast()) {
        run_fast(machine, number);
        return;
    }
    const pc::Time end = machine.now();
    const pc::Time next_end = end + machine.refresh_period();
    const double due = pace_.due_seconds(end, side_.wall_seconds());
    if (last_frame_ && monitor_hz_ > 0) {
        const double period = 1 / monitor_hz_;
        const double frames = std::ceil((due - kFrameTolerance - *last_frame_) / period);
        const double frame = *last_frame_ + std::max(1.0, frames) * period;
        if (pace_.pacer().due_seconds(next_end) <= frame + kFrameTolerance) return;
    }
    draw(machine, number);
    last_frame_ = side_.next_frame(due);
    apply_keys(machine);
    if (pace_.take_pause_wanted()) hold(machine, number);
}

void PageHost::run_fast(pc::Machine& machine, uint64_t number) {
    const double now = side_.wall_seconds();
    if (!pace_.fast_show_due(now)) return;
    draw(machine, number);
    last_frame_ = side_.next_frame(now);
    pace_.fast_shown(*last_frame_);
    apply_keys(machine);
    if (pace_.take_pause_wanted()) hold(machine, number);
}

void PageHost::hold(pc::Machine& machine, uint64_t number) {
    pace_.hold();
    show_state(number);
    draw(machine, number);
    while (pace_.holding()) last_frame_ = side_.next_frame(side_.wall_seconds());
    // Keys typed meanwhile reach the PC as the run goes on.
    apply_keys(machine);
    pace_.resume(machine.now(), side_.wall_seconds());
    show_state(number);
}

void PageHost::show_state(uint64_t number) {
    side_.run_state(pace_.holding() ? "paused" : pace_.fast() ? "fast" : "", number);
}

void PageHost::draw(pc::Machine& machine, uint64_t number) {
    shown_refresh_ = number;
    // An unchanged picture stays on the page as it is.
    if (!picture_.take(machine, number)) return;
    to_rgba(picture_.pixels(), rgba_);
    side_.draw(rgba_.data(), picture_.size().width, picture_.size().height);
}

void PageHost::on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) {
    if (options_.trace) recorder_.on_checkpoint(machine, what, value);
    if (what == Checkpoint::pass_begin) ++pass_;
    if (what == Checkpoint::pass_end)
        pause_if_asked(machine, DumpMoment{DumpMoment::Kind::pass, pass_}, machine.refresh_count());
    if (what == Checkpoint::exit_hold)
        pause_if_asked(machine, DumpMoment{DumpMoment::Kind::exit_hold}, machine.refresh_count());
}

void PageHost::on_event(pc::Machine& machine, const pc::MachineEvent& event) {
    if (options_.trace) recorder_.on_event(machine, event);
    // Nothing runs after the exit: the page keeps the screen as the intro left it.
    if (event.kind == pc::MachineEvent::Kind::video_mode) side_.mode_set(event.value);
    if (event.kind != pc::MachineEvent::Kind::exit) return;
    draw(machine, machine.refresh_count());
    pause_if_asked(machine, DumpMoment{DumpMoment::Kind::exit}, machine.refresh_count());
}

// The page keeps showing the moment until F9 resumes the run or F8 steps it; the run
// pauses there once.
bool PageHost::pause_if_asked(pc::Machine& machine, const DumpMoment& here, uint64_t refresh) {
    if (paused_at_moment_ || options_.pause_at != here) return false;
    paused_at_moment_ = true;
    draw(machine, refresh);
    side_.paused(moment_label(here));
    hold(machine, refresh);
    return true;
}

void PageHost::host_key(Shortcut key, bool down) {
    switch (key) {
        // Paused, F9 resumes and F8 runs one refresh; running, either pauses at the end
        // of the refresh.
        case Shortcut::pause:
            if (down) pace_.pause_key();
            return;
        case Shortcut::step:
            if (down) pace_.step_key();
            return;
        case Shortcut::fast: pace_.fast_key(down); return;
        case Shortcut::none:
        case Shortcut::toggle_fullscreen:
        case Shortcut::browser:
        case Shortcut::screenshot: return;
    }
}

void PageHost::key(std::string_view code, bool down) {
    const std::optional<KeyStroke> stroke = pc_key_stroke(code);
    if (!stroke) return;
    const auto held = std::find(held_.begin(), held_.end(), code);
    // The PC keyboard repeats a held key itself, at its own typematic rate; only keys
    // whose make went to the PC send a break.
    if (down == (held != held_.end())) return;
    // Paused, the PC takes no keys; those already down come up as usual.
    if (down && pace_.holding()) return;
    if (down) {
        held_.emplace_back(code);
    } else {
        held_.erase(held);
    }
    pending_.push_back({std::string(code), *stroke, down});
}

void PageHost::release_keys() {
    pace_.fast_key(false);
    while (!held_.empty()) key(std::string(held_.back()), false);
}

void PageHost::set_monitor_hz(double hz) {
    if (monitor_hz_ > 0) monitor_hz_ = hz;
}

void PageHost::apply_keys(pc::Machine& machine) {
    const pc::Time now = machine.now();
    for (const KeyChange& change : pending_) {
        const pc::Key& key = change.stroke.keys[change.stroke.count - 1];
        const int number = key.make | (key.extended ? 0x100 : 0);
        const pc::Time at = change.down
                                ? short_presses_.press(number, now)
                                : short_presses_.release(number, now, machine.refresh_period());
        side_.key_sent(change.code, change.down, pc::to_seconds(at));
        send_stroke(machine, at, change.stroke, change.down);
    }
    pending_.clear();
}

void PageHost::pass_recorded(pc::Machine&, const PassRecord& record) {
    side_.trace_line(pass_line(record));
}

void PageHost::event_recorded(pc::Machine&, const pc::MachineEvent& event, const Moment& at) {
    side_.trace_line(event_line(event, at));
}

void PageHost::exit_hold_recorded(pc::Machine&, const Moment& at) {
    side_.trace_line(exit_hold_line(at));
}

}  // namespace retrace::host::web
