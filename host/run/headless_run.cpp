#include "host/run/headless_run.h"

#include <optional>

#include "host/run/key_listening.h"
#include "host/run/key_script.h"
#include "host/run/run_lifecycle.h"
#include "host/run/run_watcher.h"
#include "pc/machine.h"

namespace retrace::host {

int run_headless(const RunOptions& options, std::ostream& out, std::ostream& err) {
    Result<PreparedRun> run = prepare_run(options, false);
    if (!run) return refuse(err, run.refusal());
    if (const std::optional<Refusal> refusal = open_outputs(*run)) return refuse(err, *refusal);
    RunStop stop([&run] { return run->output_went_wrong(); });

    pc::MachineConfig config;
    config.refresh_hz = options.refresh_hz;
    pc::Machine machine(config, run->image());

    KeyScript keys(options.presses, options.holds);
    keys.schedule_timed(machine);
    RunWatcher watcher;
    KeyListening listening(options.presses);
    machine.add_observer(&stop);
    machine.add_observer(&watcher);
    machine.add_observer(&keys);
    machine.add_observer(&listening);
    if (run->trace) machine.add_observer(run->trace.get());
    if (run->dumper) machine.add_observer(run->dumper.get());
    fit_sound_driver(*run, machine, run->audio_out.get(),
                     "no audio output was given (--audio-out FILE.wav)", err);

    const int exit_code = play_intro(
        machine, watcher, options.max_seconds, [&stop] { return stop.requested(); }, err);
    listening.report(machine, options, stop.requested(), err);
    return finish_run(*run, exit_code, stop, run->output_on_standard_output ? err : out, err);
}

}  // namespace retrace::host
