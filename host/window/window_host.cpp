#include "host/window/window_host.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <thread>

#include "host/run/refusal.h"
#include "host/window/key_map.h"

namespace retrace::host::window {
namespace {

// A present that waited this long waited for the monitor's blank.
constexpr double kBlankWaitSeconds = 0.0015;
// While paused, the window is drawn again at least this often.
constexpr int kPausedRedrawMilliseconds = 250;
// While paused or after the run, the window is answered (and a restart looked for) at
// least this often.
constexpr int kHoldWaitMilliseconds = 50;
// Running fast, the events are taken this often, so that the emulation, not the window,
// takes the time.
constexpr double kFastPumpSeconds = 0.005;

// The first retrace-NNNN.png not yet in the current folder.
std::filesystem::path free_screenshot_path() {
    for (int number = 1;; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "retrace-%04d.png", number);
        std::error_code error;
        if (!std::filesystem::exists(name, error)) return std::filesystem::absolute(name, error);
    }
}

}  // namespace

WindowHost::WindowHost(Presenter& presenter, ScreenPicture& picture, double monitor_hz,
                       const RunStop& stop, std::optional<DumpMoment> pause_at, std::ostream& out,
                       std::ostream& err, std::function<bool()> restart_wanted)
    : presenter_(presenter), picture_(picture), pace_(monitor_hz), stop_(stop), pause_at_(pause_at),
      out_(out), err_(err), restart_wanted_(std::move(restart_wanted)), start_(Clock::now()) {}

double WindowHost::wall_seconds() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

void WindowHost::on_refresh(pc::Machine& machine, uint64_t number) {
    if (done()) return;
    ++figures_.refreshes;
    if (pace_.take_fast_change(machine.now(), wall_seconds())) {
        show_state();
        if (!pace_.fast()) last_present_.reset();
    }
    if (pace_.fast()) {
        run_fast(machine, number);
        return;
    }
    const pc::Time end = machine.now();
    const pc::Time next_end = end + machine.refresh_period();
    const double due = pace_.due_seconds(end, wall_seconds());
    figures_.reanchors = pace_.reanchors();
    // Until presents are seen to wait for the monitor, every refresh goes to it and
    // the monitor keeps the last one at each of its blanks. What it shows is drawn
    // before the refresh is due, so that only the present waits for that.
    bool shown = !monitor_blanks_seen_ || pace_.pacer().shown(end, next_end) || redraw_;
    bool drawn = shown && draw(machine, number);
    if (due > wall_seconds())
        std::this_thread::sleep_until(start_ + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(due)));
    // Keys pressed meanwhile reach the PC at this refresh's end.
    pump_events(machine);
    if (done()) return;
    // Exposed or resized meanwhile: drawn again.
    if (redraw_) {
        shown = true;
        drawn = draw(machine, number);
    }
    if (drawn) {
        present(true);
    } else if (shown) {
        count_shown(wall_seconds());
    }
    if (pause_at_ && !done() && moment_ends_with_refresh(*pause_at_, number, pc::to_seconds(end)))
        pause(machine, *pause_at_);
    if (pace_.take_pause_wanted()) hold(machine, true);
}

void WindowHost::run_fast(pc::Machine& machine, uint64_t number) {
    const double now = wall_seconds();
    if (pace_.fast_show_due(now) || redraw_) {
        if (draw(machine, number)) presenter_.present();
        pace_.fast_shown(now);
    }
    if (now - last_fast_pump_ >= kFastPumpSeconds) {
        last_fast_pump_ = now;
        pump_events(machine);
    }
    if (pause_at_ && !done() &&
        moment_ends_with_refresh(*pause_at_, number, pc::to_seconds(machine.now())))
        pause(machine, *pause_at_);
    if (!done() && pace_.take_pause_wanted()) hold(machine, true);
}

bool WindowHost::draw(pc::Machine& machine, uint64_t number) {
    const bool changed = picture_.take(machine, number);
    // An unchanged picture stays in the window as it is (the text screen between two
    // blinks of its cursor).
    if (!changed && !redraw_ && last_present_) return false;
    presenter_.draw(picture_, changed);
    redraw_ = false;
    return true;
}

void WindowHost::present(bool count_it) {
    const double waited = presenter_.present();
    const double now = wall_seconds();
    if (waited >= kBlankWaitSeconds && pace_.pacer().monitor_hz() > 0) {
        pace_.pacer().monitor_blank_at(now);
        monitor_blanks_seen_ = true;
    }
    if (!count_it) return;
    if (!figures_.first_shown) figures_.first_shown = Clock::now();
    count_shown(now);
}

void WindowHost::count_shown(double at) {
    ++figures_.shown;
    if (last_present_) figures_.intervals.push_back(at - *last_present_);
    last_present_ = at;
}

void WindowHost::on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t) {
    if (what == Checkpoint::pass_begin) ++pass_;
    if (!pause_at_ || done()) return;
    if ((what == Checkpoint::pass_end && *pause_at_ == DumpMoment{DumpMoment::Kind::pass, pass_}) ||
        (what == Checkpoint::exit_hold && pause_at_->kind == DumpMoment::Kind::exit_hold)) {
        pause(machine, *pause_at_);
    }
}

void WindowHost::on_event(pc::Machine& machine, const pc::MachineEvent& event) {
    if (event.kind == pc::MachineEvent::Kind::exit && pause_at_ &&
        pause_at_->kind == DumpMoment::Kind::exit && !done()) {
        pause(machine, *pause_at_);
    }
}

void WindowHost::pause(pc::Machine& machine, const DumpMoment& moment) {
    paused_at_moment_ = true;
    note(out_) << "paused at " << moment_label(moment)
               << "; F9 resumes, F8 steps, close the window to end" << std::endl;
    hold(machine, true);
}

// Emulation stands still inside this call; the window keeps showing the moment, takes
// screenshots and toggles full screen meanwhile.
void WindowHost::hold(pc::Machine& machine, bool resumable) {
    pace_.hold();
    show_state();
    picture_.take(machine, machine.refresh_count());
    presenter_.draw(picture_, true);
    present(false);
    auto redrawn = Clock::now();
    while (!done() && (pace_.holding() || !resumable)) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kHoldWaitMilliseconds) != 0) {
            handle(machine, event);
            pump_events(machine);
        }
        poll_restart();
        if (done() || (resumable && !pace_.holding())) break;
        if (redraw_ ||
            Clock::now() - redrawn >= std::chrono::milliseconds(kPausedRedrawMilliseconds)) {
            presenter_.draw(picture_, false);
            present(false);
            redraw_ = false;
            redrawn = Clock::now();
        }
    }
    if (done()) {
        machine.request_stop();
        return;
    }
    pace_.resume(machine.now(), wall_seconds());
    last_present_.reset();
    show_state();
}

void WindowHost::wait_after_run(pc::Machine& machine) {
    ended_ = true;
    if (!done()) hold(machine, false);
}

void WindowHost::poll_restart() {
    if (!restart_ && restart_wanted_ && restart_wanted_()) restart_ = true;
}

void WindowHost::show_state() {
    presenter_.set_state(ended_            ? "ended"
                         : pace_.holding() ? "paused"
                         : pace_.fast()    ? "fast"
                                           : "");
    // Presents that wait for the monitor would pace the fast run.
    presenter_.wait_for_monitor(!pace_.fast());
}

void WindowHost::pump_events(pc::Machine& machine) {
    SDL_Event event;
    while (!done() && SDL_PollEvent(&event) != 0) handle(machine, event);
    poll_restart();
    if (restart_) machine.request_stop();
}

void WindowHost::handle(pc::Machine& machine, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            closed_ = true;
            release_keys(machine);
            machine.request_stop();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                release_keys(machine);
                pace_.fast_key(false);
            }
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                presenter_.redraw_all();
                redraw_ = true;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            presenter_.redraw_all();
            redraw_ = true;
            break;
        case SDL_KEYDOWN: key_down(machine, event.key); break;
        case SDL_KEYUP:
            if (host_shortcut(event.key.keysym.scancode, event.key.keysym.mod) == Shortcut::fast)
                pace_.fast_key(false);
            key_up(machine, event.key.keysym.scancode);
            break;
        default: break;
    }
}

void WindowHost::key_down(pc::Machine& machine, const SDL_KeyboardEvent& key) {
    // The PC keyboard repeats a held key itself, at its own typematic rate.
    if (key.repeat != 0) return;
    const SDL_Scancode scancode = key.keysym.scancode;
    switch (host_shortcut(scancode, key.keysym.mod)) {
        case Shortcut::toggle_fullscreen: presenter_.toggle_fullscreen(); return;
        case Shortcut::screenshot: screenshot(); return;
        // Paused, F9 resumes and F8 runs one refresh; running, either pauses at the end
        // of the refresh.
        case Shortcut::pause: pace_.pause_key(); return;
        case Shortcut::step: pace_.step_key(); return;
        case Shortcut::fast: pace_.fast_key(true); return;
        case Shortcut::none:
        case Shortcut::browser: break;
    }
    if (pace_.holding() || scancode < 0 || scancode >= SDL_NUM_SCANCODES || held_[scancode]) return;
    const std::optional<KeyStroke> stroke = pc_key_stroke(scancode);
    if (!stroke) return;
    held_[scancode] = true;
    const pc::Time at = short_presses_.press(scancode, machine.now());
    for (uint8_t i = 0; i < stroke->count; ++i) machine.key_down(at, stroke->keys[i]);
}

// Only keys whose make code went to the PC send a break code: the Enter of Alt+Enter
// never reached it.
void WindowHost::key_up(pc::Machine& machine, SDL_Scancode scancode) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES || !held_[scancode]) return;
    held_[scancode] = false;
    const std::optional<KeyStroke> stroke = pc_key_stroke(scancode);
    if (!stroke) return;
    const pc::Time at = short_presses_.release(scancode, machine.now(), machine.refresh_period());
    for (uint8_t i = stroke->count; i-- > 0;) machine.key_up(at, stroke->keys[i]);
}

// Keys released while the window had no focus never send their up event to it, so
// they come up as the focus goes.
void WindowHost::release_keys(pc::Machine& machine) {
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        if (held_[scancode]) key_up(machine, static_cast<SDL_Scancode>(scancode));
    }
}

void WindowHost::screenshot() {
    const std::filesystem::path path = free_screenshot_path();
    if (const std::optional<Refusal> refusal = picture_.write_png(path.string())) {
        note(err_) << "could not write the screenshot: " << refusal->message << std::endl;
    } else {
        note(out_) << "screenshot written to " << path.string() << std::endl;
    }
}

}  // namespace retrace::host::window
