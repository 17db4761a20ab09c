// The window's side of a run: an observer of the machine that, at every refresh,
// handles the window's events, sleeps until the refresh is due on the wall clock and
// shows it when the monitor can. Keys go to the emulated PC, except the window's own
// shortcuts; closing the window stops the run.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <vector>

#include <SDL.h>

#include "host/run_options.h"
#include "host/run_stop.h"
#include "host/screen_picture.h"
#include "host/window/presenter.h"
#include "host/window/refresh_pacer.h"
#include "pc/machine.h"

namespace host::window {

// How the refreshes were shown, for --pacing-report.
struct PacingFigures {
    uint64_t refreshes = 0;  // emulated refreshes while the window played
    uint64_t shown = 0;
    uint64_t reanchors = 0;         // times the host fell too far behind and let time slip
    std::vector<double> intervals;  // seconds between successive presents
    std::optional<std::chrono::steady_clock::time_point> first_shown;
};

class WindowHost final : public pc::Observer {
public:
    // stop: the run's; once it is requested the window stops showing and pausing.
    WindowHost(Presenter& presenter, ScreenPicture& picture, RefreshPacer& pacer,
               const RunStop& stop, std::optional<DumpMoment> pause_at, std::ostream& out,
               std::ostream& err);

    void on_refresh(pc::Machine& machine, uint64_t number) override;
    void on_checkpoint(pc::Machine& machine, retrace::Checkpoint what, uint8_t value) override;
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override;

    // The window was closed: the run was stopped on purpose.
    bool closed() const { return closed_; }
    bool paused() const { return paused_; }
    // The window has nothing more to do: closed, or the run is being stopped.
    bool done() const { return closed_ || stop_.requested(); }
    const PacingFigures& figures() const { return figures_; }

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
    void pause(pc::Machine& machine, const DumpMoment& moment);
    void screenshot();

    Presenter& presenter_;
    ScreenPicture& picture_;
    RefreshPacer& pacer_;
    const RunStop& stop_;
    std::optional<DumpMoment> pause_at_;
    std::ostream& out_;
    std::ostream& err_;

    Clock::time_point start_;
    bool closed_ = false;
    bool paused_ = false;
    bool shown_any_ = false;
    bool redraw_ = false;               // the window needs the picture again (resized, exposed)
    bool monitor_blanks_seen_ = false;  // presents wait for the monitor, so skipping is safe
    uint64_t pass_ = 0;
    std::array<bool, SDL_NUM_SCANCODES> held_{};  // keys whose make codes the PC has had
    std::optional<double> last_present_;
    PacingFigures figures_;
};

}  // namespace host::window
