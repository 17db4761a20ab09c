// The page's side of a run: an observer of the machine that, at every refresh, waits
// for the browser's animation frame at which the refresh is due and draws it there
// when the monitor can show it, hands the keys typed meanwhile to the emulated PC, and
// writes the run's trace when asked. It is the window's host (host/window/window_host)
// with the browser in place of SDL: the browser calls back into it only between
// refreshes, while the intro waits inside the machine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/display/run_pace.h"
#include "host/display/screen_picture.h"
#include "host/run/short_press_hold.h"
#include "host/trace/moment_text.h"
#include "host/trace/pass_recorder.h"
#include "host/web/key_codes.h"
#include "pc/machine.h"

namespace retrace::host::web {

// What the page does for its host: the browser's side.
class PageSide {
public:
    // Seconds on the page's clock (the animation frames' clock).
    virtual double wall_seconds() = 0;
    // Shows width x height pixels, row-major, 4 bytes each (red, green, blue, 255).
    virtual void draw(const uint8_t* rgba, int width, int height) = 0;
    // Waits for the first animation frame at or after `due` (page seconds, within a
    // millisecond) and returns its time. The intro stands still meanwhile.
    virtual double next_frame(double due) = 0;
    virtual void trace_line(std::string_view line) = 0;
    // The intro has stopped at the moment asked for, which stays on the page.
    virtual void paused(std::string_view moment) = 0;
    // A key (its KeyboardEvent.code) went down or came up on the PC at this emulated
    // time: typed on the page, or given with the run.
    virtual void key_sent(std::string_view code, bool down, double emulated_seconds) = 0;
    // The run is "paused", running "fast" or at its pace (""), from the end of this
    // refresh on.
    virtual void run_state(std::string_view state, uint64_t refresh) = 0;
    // The intro set a display mode through the BIOS: the first one ends the sound menu.
    virtual void mode_set(uint8_t mode) = 0;

protected:
    ~PageSide() = default;
};

// The moment at which the page stops and keeps showing the picture, as `--pause-at`
// names it: "pass:12", "refresh:700", "exit-hold", "exit"; nothing for any other text
// (the page pauses at no time in seconds, nor at the refresh before the first picture).
std::optional<DumpMoment> parse_pause_moment(std::string_view text);

// A key held over a stretch of emulated time, as the command line's --hold.
struct KeyHold {
    std::string code;  // KeyboardEvent.code
    double from_seconds = 0;
    double to_seconds = 0;
};

// "Space@5.83-5.86,Digit1@0.5-0.55": codes a PC key has, times in plain decimals, each
// hold's end after its start; nothing for any other text. "" is no key.
std::optional<std::vector<KeyHold>> parse_key_holds(std::string_view text);

// Puts the holds' keys down and up on the machine at their times (none before now),
// telling `sent` of each make and break as it is scheduled.
void schedule_key_holds(pc::Machine& machine, std::span<const KeyHold> holds,
                        const std::function<void(const KeyHold&, bool down, pc::Time at)>& sent);

// 0x00RRGGBB pixels as the browser's RGBA bytes.
void to_rgba(std::span<const uint32_t> pixels, std::vector<uint8_t>& rgba);

struct PageRunOptions {
    // The monitor's rate, which the pacer leaves refreshes out for; 0: every refresh shown.
    double monitor_hz = 60;
    std::optional<DumpMoment> pause_at;
    std::vector<KeyHold> keys;  // pressed at their times, as if typed then
    bool trace = false;
};

class PageHost final : public pc::Observer, private RecordListener {
public:
    PageHost(PageSide& side, pc::TextFont font, const PageRunOptions& options);

    // Gives the machine the run's keys (options.keys) at their times; before the run.
    void schedule_keys(pc::Machine& machine);

    void on_refresh(pc::Machine& machine, uint64_t number) override;
    void on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) override;
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override;

    // From the browser, between refreshes: they reach the PC at the next refresh's end,
    // a release no sooner than a refresh and a quarter after its make, however short
    // the press was (host/run/short_press_hold), so that every press reaches the intro.
    void key(std::string_view code, bool down);
    // F9 pauses at the end of the refresh and resumes, F8 runs one refresh and pauses,
    // F7 runs the PC unpaced while it is down. They never reach the PC.
    void host_key(Shortcut key, bool down);
    // The page lost the focus: every key held comes up.
    void release_keys();
    // The monitor's rate as the animation frames show it, once it is known.
    void set_monitor_hz(double hz);

    // The picture on the page and the refresh it shows (0: none yet).
    const ScreenPicture& picture() const { return picture_; }
    uint64_t shown_refresh() const { return shown_refresh_; }

    // Times the host fell so far behind (a hidden page, a busy machine) that it let
    // emulated time slip instead of catching up.
    uint64_t reanchors() const { return pace_.reanchors(); }

private:
    struct KeyChange {
        std::string code;
        KeyStroke stroke;
        bool down;
    };

    void pass_recorded(pc::Machine& machine, const PassRecord& record) override;
    void event_recorded(pc::Machine& machine, const pc::MachineEvent& event,
                        const Moment& at) override;
    void exit_hold_recorded(pc::Machine& machine, const Moment& at) override;

    void draw(pc::Machine& machine, uint64_t number);
    void apply_keys(pc::Machine& machine);
    // Where the run is (refresh N's end, pass N's end, the exit hold, the exit) is the
    // moment asked to pause at, the first time: shows refresh `refresh` and holds it.
    bool pause_if_asked(pc::Machine& machine, const DumpMoment& here, uint64_t refresh);
    // The fast run's refresh: shown and the keys taken at about the monitor's rate.
    void run_fast(pc::Machine& machine, uint64_t number);
    // Emulation stands still inside this call until F9 resumes or F8 steps; the page
    // keeps the picture and stays responsive, since every animation frame is waited for.
    void hold(pc::Machine& machine, uint64_t number);
    // The run state from the end of refresh `number` on.
    void show_state(uint64_t number);

    PageSide& side_;
    ScreenPicture picture_;
    std::vector<uint8_t> rgba_;
    RunPace pace_{0};  // emulated time against the page's clock
    PageRunOptions options_;
    PassRecorder recorder_{*this};
    double monitor_hz_;
    std::optional<double> last_frame_;  // the time of the last animation frame waited for
    uint64_t pass_ = 0;
    bool paused_at_moment_ = false;  // the run came to the moment asked for
    uint64_t shown_refresh_ = 0;
    std::vector<std::string> held_;  // codes down on the page, their make sent or queued
    ShortPressHold short_presses_;   // a quick tap's release held until seen
    std::vector<KeyChange> pending_;
};

}  // namespace retrace::host::web
