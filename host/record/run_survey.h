// A first, quick play of a run, before anything is written: when every refresh ended,
// what every pass did, the machine's events and how the run ended. A recording learns
// its length and its moments from it, the storyboard and the timeline all they show;
// the emulated run takes milliseconds, and it is the same again when played again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/run/run_lifecycle.h"
#include "host/trace/pass_recorder.h"
#include "pc/machine.h"

namespace retrace::host::record {

struct SurveyedEvent {
    pc::MachineEvent event;
    pc::Time time = 0;
    uint64_t refresh = 0;  // the refresh shown
};

struct SurveyedPass {
    PassRecord record;
    pc::Time begin = 0;                // the pass's start
    pc::Time time = 0;                 // the pass's end
    double dac_level = 0;              // the mean six-bit level of the 768 DAC bytes it uploaded
    bool framebuffer_changed = false;  // since the pass before
};

struct RunSurvey {
    std::vector<pc::Time> refresh_ends;  // refresh n (from power-on) ended at refresh_ends[n]
    std::vector<SurveyedPass> passes;
    std::vector<SurveyedEvent> events;
    std::optional<SurveyedEvent> exit_hold;  // its `event` unused
    std::optional<SurveyedEvent> exit;       // the program's end, in the refresh it falls in
    pc::Time refresh_period_at_end = 0;      // of the mode the run ended in
    pc::Time end = 0;                        // where the play stopped
    int exit_code = 0;                       // as play_intro gives it

    // The start of refresh n: power-on for refresh 0, else the end of the one before.
    pc::Time refresh_start(uint64_t n) const { return n == 0 ? 0 : refresh_ends[n - 1]; }
};

// Plays the run headless with its keys and its sound driver fitted silent, writing
// nothing, with `observers` watching; `stopped` says whether one of them stopped the run
// itself. Returns play_intro's exit code.
int play_silently(PreparedRun& run, const RunOptions& options,
                  const std::vector<pc::Observer*>& observers, const std::function<bool()>& stopped,
                  std::ostream& err);

// The survey: the run played silently (above). `enough` (may be empty), asked at every
// refresh's end, stops the play early, and so does a signal (host/record/interruption);
// the exit code is then 0. Problems go to err as play_intro says them. `also` watch the
// run as well (a trace, the dumps).
RunSurvey survey_run(PreparedRun& run, const RunOptions& options,
                     const std::function<bool(const RunSurvey&)>& enough, std::ostream& err,
                     const std::vector<pc::Observer*>& also = {});

}  // namespace retrace::host::record
