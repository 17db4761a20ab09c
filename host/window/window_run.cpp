#include "host/window/window_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "host/display/screen_picture.h"
#include "host/run/asset_watch.h"
#include "host/run/key_listening.h"
#include "host/run/key_script.h"
#include "host/run/refusal.h"
#include "host/run/run_lifecycle.h"
#include "host/run/run_stop.h"
#include "host/run/run_watcher.h"
#include "host/window/audio_output.h"
#include "host/window/display_loss.h"
#include "host/window/presenter.h"
#include "host/window/window_host.h"
#include "model/image_layout.h"

namespace retrace::host::window {
namespace {

// SDL's video for the length of the run. Only the drivers that can reach a display
// are tried, so that none prints its own complaint about a display that is not there,
// and SDL's fallbacks that draw into memory count as no display unless SDL_VIDEODRIVER
// names them.
class SdlVideo {
public:
    SdlVideo() {
        const bool x11 = SDL_getenv("DISPLAY") != nullptr;
        const bool wayland = SDL_getenv("WAYLAND_DISPLAY") != nullptr;
        const char* requested = SDL_getenv("SDL_VIDEODRIVER");
        // The run catches the signals itself (host/run/run_stop), the same in a window as
        // headless.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // retrace reads keys, never text, so Xlib's input method need not read the
        // locale's table of compose sequences, a tenth of the window's start.
        if (SDL_getenv("XCOMPOSEFILE") == nullptr) SDL_setenv("XCOMPOSEFILE", "/dev/null", 0);
        if (requested == nullptr) {
            std::string drivers;
            if (x11) drivers += "x11,";
            if (wayland) drivers += "wayland,";
            drivers += "KMSDRM";
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        }
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            fail((x11 || wayland || requested != nullptr)
                     ? SDL_GetError()
                     : "DISPLAY and WAYLAND_DISPLAY are not set");
            return;
        }
        const std::string_view driver = SDL_GetCurrentVideoDriver();
        if ((driver == "offscreen" || driver == "dummy") &&
            (requested == nullptr || driver != requested)) {
            fail("only SDL's " + std::string(driver) + " driver answered");
        }
    }
    ~SdlVideo() { SDL_Quit(); }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    // The refusal of a run with no display to open a window on; nothing when there is one.
    const std::optional<Refusal>& problem() const { return problem_; }

private:
    void fail(const std::string& why) {
        problem_ = Refusal{"no display to open a window on (" + why +
                           "); run with --headless to play without one"};
    }

    std::optional<Refusal> problem_;
};

void report_pacing(const PacingFigures& figures, const Presenter& presenter, double monitor_hz,
                   std::chrono::steady_clock::time_point program_start, std::ostream& out) {
    note(out) << "pacing: " << presenter.drawing_name() << ", monitor at ";
    if (monitor_hz > 0) {
        out << monitor_hz << " Hz";
    } else {
        out << "an unknown rate";
    }
    out << "; " << figures.refreshes << " refreshes, " << figures.shown << " shown";
    if (figures.first_shown) {
        const std::chrono::duration<double, std::milli> first =
            *figures.first_shown - program_start;
        out << ", the first " << std::round(first.count() * 10) / 10
            << " ms after the program started";
    }
    if (figures.reanchors != 0) out << ", fell behind " << figures.reanchors << " times";
    std::vector<double> intervals = figures.intervals;
    if (intervals.empty()) {
        out << "\n";
        return;
    }
    double sum = 0;
    for (double interval : intervals) sum += interval;
    const double mean = sum / static_cast<double>(intervals.size());
    double squares = 0;
    for (double interval : intervals) squares += (interval - mean) * (interval - mean);
    const double deviation = std::sqrt(squares / static_cast<double>(intervals.size()));
    std::sort(intervals.begin(), intervals.end());
    const auto percentile = [&intervals](double share) {
        return intervals[static_cast<size_t>(share * static_cast<double>(intervals.size() - 1))];
    };
    const auto ms = [](double seconds) { return std::round(seconds * 1e5) / 100; };
    out << "; intervals between shown refreshes (ms): mean " << ms(mean) << ", standard deviation "
        << ms(deviation) << ", min " << ms(intervals.front()) << ", 1% " << ms(percentile(0.01))
        << ", 99% " << ms(percentile(0.99)) << ", max " << ms(intervals.back()) << "\n";
}

}  // namespace

namespace {

// The window's side of one run, in a window that outlives it: the machine, its
// observers and the intro played to its end or until the window is to start it again.
struct RunInWindow {
    const RunOptions& options;
    Presenter& presenter;
    RunStop& stop;
    std::ostream& messages;
    std::ostream& err;
    std::chrono::steady_clock::time_point program_start;
    std::function<bool()> restart_wanted;
    std::optional<int>& finished_code;  // the run's outputs are finished, with this code

    struct Outcome {
        int exit_code = 0;
        bool restarting = false;
    };

    // Plays the run and finishes its outputs; with `wait_after`, a run that ended by
    // itself leaves the window waiting for a restart or to be closed.
    Outcome play(PreparedRun& run, bool wait_after) {
        const double monitor_hz = presenter.monitor_hz();
        pc::MachineConfig config;
        config.refresh_hz = options.refresh_hz;
        if (options.refresh_from_monitor) {
            if (monitor_hz > 0) {
                config.refresh_hz = monitor_hz;
            } else {
                note(err) << "the monitor does not say its refresh rate; the VGA's own is "
                             "used\n";
            }
        }
        pc::Machine machine(config, run.image());

        KeyScript keys(options.presses, options.holds);
        keys.schedule_timed(machine);
        RunWatcher watcher;
        ScreenPicture picture(*run.font);
        window::WindowHost host(presenter, picture, monitor_hz, stop, options.window.pause_at,
                                messages, err, restart_wanted);
        machine.add_observer(&stop);
        machine.add_observer(&watcher);
        machine.add_observer(&keys);
        KeyListening listening(options.presses);
        machine.add_observer(&listening);
        if (run.trace) machine.add_observer(run.trace.get());
        if (run.dumper) machine.add_observer(run.dumper.get());
        // The sound device is opened only for an image that offers sound; --audio-out
        // writes the window's audio to a file instead.
        std::optional<AudioOutput> speaker;
        audio::AudioSink* sink = run.audio_out.get();
        std::string silent_reason = "the image offers no sound";
        if (sink == nullptr && run.image()[layout::kSoundIrq] != 0) {
            speaker.emplace();
            sink = speaker->sink();
            silent_reason = "no sound device could be opened (" + speaker->error() + ")";
            machine.add_observer(&*speaker);
            speaker->start();
        }
        fit_sound_driver(run, machine, sink, silent_reason, err);
        // Last, so that a moment's trace line and picture are written before it pauses
        // there.
        machine.add_observer(&host);

        const std::optional<double> limit =
            options.max_seconds_given ? std::optional<double>(options.max_seconds) : std::nullopt;
        const int exit_code = play_intro(
            machine, watcher, limit, [&] { return host.done(); }, err);
        listening.report(machine, options, host.done(), err);
        if (options.window.pause_at && !host.paused() && !host.done()) {
            note(messages) << "did not pause at " << moment_label(*options.window.pause_at)
                           << ": the run never came to that moment\n";
        }
        if (options.window.pacing_report) {
            report_pacing(host.figures(), presenter, monitor_hz, program_start, messages);
            if (speaker) speaker->report(messages);
        }
        Outcome outcome;
        run.ended_by_host = host.done();
        outcome.exit_code = finish_run(run, exit_code, stop, messages, err);
        finished_code = outcome.exit_code;
        if (stop.host_reason()) {
            // With the window gone, taking it down would fail at every step: the program
            // ends here, its outputs finished.
            messages.flush();
            err.flush();
            std::_Exit(outcome.exit_code);
        }
        if (wait_after && !host.done() && outcome.exit_code != kExitWriteFailed) {
            note(messages) << "the run ended; watching " << *options.assets_dir
                           << " for changes, close the window to end" << std::endl;
            host.wait_after_run(machine);
            // The outputs are finished: what stopped the wait is only said.
            if (const auto& reason = stop.host_reason()) {
                say(err, {reason->first, reason->second});
                messages.flush();
                err.flush();
                std::_Exit(reason->second);
            }
            if (const int signal = stop.signal()) {
                say(err, {"stopped by " + signal_name(signal), kExitSignalBase + signal});
                outcome.exit_code = kExitSignalBase + signal;
            }
        }
        outcome.restarting = host.restarting() && !stop.requested();
        return outcome;
    }
};

}  // namespace

int run_in_window(const RunOptions& options, std::ostream& out, std::ostream& err,
                  std::chrono::steady_clock::time_point program_start) {
    SdlVideo video;
    if (video.problem()) return refuse(err, *video.problem());

    // With --watch the assets are watched from the moment they are first read.
    std::optional<AssetWatch> watch;
    if (options.window.watch) watch.emplace(*options.assets_dir);
    std::optional<PreparedRun> run;
    if (Result<PreparedRun> prepared = prepare_run(options, true)) {
        run.emplace(std::move(*prepared));
    } else {
        return refuse(err, prepared.refusal());
    }

    PresenterSettings settings;
    settings.scaling = options.window.scaling;
    settings.shape = {options.window.square_pixels, options.window.integer_scale};
    settings.fullscreen = options.window.fullscreen;
    Presenter presenter(settings);
    std::optional<Refusal> refusal = presenter.open();
    if (!refusal) refusal = open_outputs(*run);
    if (refusal) return refuse(err, *refusal);
    std::ostream& messages = run->output_on_standard_output ? err : out;
    RunStop stop([&run] { return run && run->output_went_wrong(); });
    // A window destroyed from outside stops the run as a hangup would; a broken
    // connection lets nothing go on, so the outputs are finished here and then.
    std::optional<int> finished_code;
    window::DisplayLoss display_loss(
        [&stop](const std::string& what) { stop.stop_for(what, kExitSignalBase + SIGHUP); },
        [&](const std::string& what) {
            if (!finished_code) {
                stop.stop_for(what, kExitSignalBase + SIGHUP);
                finished_code =
                    run ? finish_run(*run, 0, stop, messages, err) : kExitSignalBase + SIGHUP;
            } else if (watch) {
                // Lost while the window waited for a change, its run's outputs finished.
                say(err, {what, kExitSignalBase + SIGHUP});
                finished_code = kExitSignalBase + SIGHUP;
            }
            out.flush();
            err.flush();
            std::_Exit(*finished_code);
        });

    // A change to the assets starts the run again only once they build; until then the
    // run that built goes on.
    std::vector<uint8_t> next_image;
    std::function<bool()> restart_wanted;
    if (watch) {
        restart_wanted = [&] {
            if (!watch->changed(AssetWatch::Clock::now())) return false;
            if (std::optional<Refusal> unbuilt = pack_assets(watch->folder(), next_image)) {
                unbuilt->message += " (the last run that built goes on)";
                say(err, *unbuilt);
                err.flush();
                return false;
            }
            note(messages) << watch->folder() << " changed: the run starts again" << std::endl;
            return true;
        };
    }
    RunInWindow window_run{options, presenter,     stop,           messages,
                           err,     program_start, restart_wanted, finished_code};
    for (;;) {
        const RunInWindow::Outcome outcome = window_run.play(*run, watch.has_value());
        if (!outcome.restarting || outcome.exit_code == kExitWriteFailed) return outcome.exit_code;
        finished_code.reset();
        run.reset();
        Result<PreparedRun> prepared = prepare_run(options, true, &next_image);
        if (!prepared) return refuse(err, prepared.refusal());
        run.emplace(std::move(*prepared));
        if (const std::optional<Refusal> not_opened = open_outputs(*run))
            return refuse(err, *not_opened);
    }
}

}  // namespace retrace::host::window
