// When the intro listened to the keyboard, learned from the run itself, and the scripted
// keys that came when nothing listened for them: a run that seems to hang because its
// Space came too early is then explained.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/run/run_options.h"
#include "pc/machine.h"

namespace retrace::host {

// A stretch of the run in which the intro looked for Space: passes whose steps polled
// for it, one after another, or the exit screen's hold until Space.
struct SpaceListening {
    double from_seconds = 0;
    double to_seconds = 0;
    uint64_t first_pass = 0;  // 0 for the exit screen's hold
    uint64_t last_pass = 0;
};

// What the run showed of the intro's listening.
struct Listening {
    std::vector<SpaceListening> space;
    // The sound menu read keys (from the BIOS buffer, so from power-on) until its answer
    // took the intro on to mode 13h, at this time; nothing when no menu was shown.
    std::optional<double> menu_answered_seconds;
    uint64_t passes = 0;  // frame-loop passes begun
    // When the passes that scripted keys name began (those the run came to), by number:
    // only those, so that a run of hours keeps no more than one of minutes.
    std::map<uint64_t, double> pass_begin_seconds;
    double end_seconds = 0;  // where the run ended or stopped
    bool cut_short = false;  // stopped by the host (a signal, the window closed)
};

class KeyListening final : public pc::Observer {
public:
    // Keeps the start of each pass that one of `presses` names.
    explicit KeyListening(const std::vector<KeyPress>& presses);

    void on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) override;
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override;

    // The listening as it stands, ended at the machine's present time.
    Listening listening(const pc::Machine& machine) const;

    // After the run: the unheard_keys lines on err, each after "retrace: ".
    void report(const pc::Machine& machine, const RunOptions& options, bool cut_short,
                std::ostream& err) const;

private:
    std::vector<uint64_t> passes_named_;  // sorted
    Listening seen_;
    bool previous_pass_polled_ = false;
    bool this_pass_polled_ = false;
    bool mode_set_ = false;
    bool exit_wait_open_ = false;
};

// One line for each scripted key that came where nothing listened for it (or never came,
// unless the run was cut short), saying when it came and when the intro listened;
// nothing for keys the intro heard.
std::vector<std::string> unheard_keys(const std::vector<KeyPress>& presses,
                                      const std::vector<KeyHold>& holds,
                                      const Listening& listening);

}  // namespace retrace::host
