// The window's side of a run: an observer of the machine that, at every refresh,
// handles the window's events, sleeps until the refresh is due on the wall clock and
// shows it when the monitor can. Keys go to the emulated PC, except the window's own
// shortcuts, which also pause it, step it a refresh at a time and run it unpaced;
// closing the window stops the run.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <vector>

#include <SDL.h>

#include "host/display/run_pace.h"
#include "host/display/screen_picture.h"
#include "host/run/run_options.h"
#include "host/run/run_stop.h"
#include "host/run/short_press_hold.h"
#include "host/window/presenter.h"
#include "pc/machine.h"

namespace retrace::host::window {

// How the refreshes were shown, for --pacing-report.
struct PacingFigures {
    uint64_t refreshes = 0;  // emulated refreshes while the window played
    uint64_t shown = 0;
    uint64_t reanchors = 0;  // times the host fell too far behind and let time slip
    // Seconds between successive refreshes shown on the paced run: presented, or left
    // on the screen unchanged (the text screen between two blinks of its cursor) when
    // they were due. Pauses and fast runs come between intervals, never in one.
    std::vector<double> intervals;
    std::optional<std::chrono::steady_clock::time_point> first_shown;
};

class WindowHost final : public pc::Observer {
public:
    // stop: the run's; once it is requested the window stops showing and pausing.
    // restart_wanted, when given, is asked every refresh (and while paused) whether the
    // run is to start again; once it says so the run stops and done() is true.
    // monitor_hz: the monitor's rate, as RefreshPacer's.
    WindowHost(Presenter& presenter, ScreenPicture& picture, double monitor_hz, const RunStop& stop,
               std::optional<DumpMoment> pause_at, std::ostream& out, std::ostream& err,
               std::function<bool()> restart_wanted = {});

    void on_refresh(pc::Machine& machine, uint64_t number) override;
    void on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) override;
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override;

    // The window was closed: the run was stopped on purpose.
    bool closed() const { return closed_; }
    // The run came to --pause-at's moment.
    bool paused() const { return paused_at_moment_; }
    // The run is to start again (restart_wanted said so).
    bool restarting() const { return restart_; }
    // The window has nothing more to do: closed, restarting, or the run is being stopped.
    bool done() const { return closed_ || restart_ || stop_.requested(); }
    const PacingFigures& figures() const { return figures_; }

    // After the run has ended: keeps showing its last picture, answering the window,
    // until it is closed, the run is stopped or restart_wanted says to start again.
    void wait_after_run(pc::Machine& machine);

private:
    using Clock = std::chrono::steady_clock;

    double wall_seconds() const;
    void pump_events(pc::Machine& machine);
    void handle(pc::Machine& machine, const SDL_Event& event);
    void key_down(pc::Machine& machine, const SDL_KeyboardEvent& key);
    void key_up(pc::Machine& machine, SDL_Scancode scancode);
    void release_keys(pc::Machine& machine);
    // Takes the picture of refresh `number` and draws it unless it is what the window
    // already shows; returns whether it drew.
    bool draw(pc::Machine& machine, uint64_t number);
    void present(bool count_it);
    // A refresh shown at `at` (wall seconds) on the paced run.
    void count_shown(double at);
    // The fast run's refresh: shown at most at the monitor's pace, events taken now and
    // then, no sleep.
    void run_fast(pc::Machine& machine, uint64_t number);
    void pause(pc::Machine& machine, const DumpMoment& moment);
    // Emulation stands still inside this call until resumed or stepped (when `resumable`),
    // or until the window has nothing more to do.
    void hold(pc::Machine& machine, bool resumable);
    void poll_restart();
    void show_state();
    void screenshot();

    Presenter& presenter_;
    ScreenPicture& picture_;
    RunPace pace_;
    const RunStop& stop_;
    std::optional<DumpMoment> pause_at_;
    std::ostream& out_;
    std::ostream& err_;

    std::function<bool()> restart_wanted_;

    Clock::time_point start_;
    bool closed_ = false;
    bool restart_ = false;
    bool paused_at_moment_ = false;
    bool ended_ = false;         // the run is over; the window waits
    double last_fast_pump_ = 0;  // wall seconds of the fast run's last look at the events
    bool shown_any_ = false;
    bool redraw_ = false;               // the window needs the picture again (resized, exposed)
    bool monitor_blanks_seen_ = false;  // presents wait for the monitor, so skipping is safe
    uint64_t pass_ = 0;
    std::array<bool, SDL_NUM_SCANCODES> held_{};  // keys whose make codes the PC has had
    ShortPressHold short_presses_;                // a quick tap's release held until seen
    std::optional<double> last_present_;
    PacingFigures figures_;
};

}  // namespace retrace::host::window
