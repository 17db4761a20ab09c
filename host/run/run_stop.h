// Ends a run early and cleanly. While a RunStop lives, SIGINT, SIGTERM and SIGHUP are
// caught instead of killing the program mid-write (and SIGPIPE is ignored, so that a
// closed pipe is a failed write like any other); at the machine's next refresh after a
// signal, an output gone wrong or a reason of the host's own, it stops the machine, so
// that the run unwinds and its outputs are finished.
#pragma once

#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "pc/machine.h"

namespace retrace::host {

// A run stopped by a signal ends with 128 + its number, as a shell reports a program the
// signal killed: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.
inline constexpr int kExitSignalBase = 128;

class RunStop final : public pc::Observer {
public:
    // output_went_wrong: whether an output of the run has failed, asked at every refresh.
    explicit RunStop(std::function<bool()> output_went_wrong);
    ~RunStop();
    RunStop(const RunStop&) = delete;
    RunStop& operator=(const RunStop&) = delete;

    void on_refresh(pc::Machine& machine, uint64_t number) override;

    // The host's own reason to stop (the window's display lost): the line to say after
    // the run and its exit code. The first reason given is kept.
    void stop_for(std::string line, int exit_code);

    // Whether the run is to stop: a signal came, an output went wrong, or the host gave
    // a reason. Safe to ask at any time, between refreshes too (a paused window).
    bool requested() const;

    // The first of the caught signals that came, or 0.
    int signal() const;
    // The host's reason, when it gave one.
    const std::optional<std::pair<std::string, int>>& host_reason() const { return host_reason_; }
    // Emulated seconds at the refresh where it stopped the machine; nothing when it did not.
    std::optional<double> stopped_at() const { return stopped_at_; }

private:
    std::function<bool()> output_went_wrong_;
    std::optional<std::pair<std::string, int>> host_reason_;
    std::optional<double> stopped_at_;
    struct sigaction previous_[4];  // of SIGINT, SIGTERM, SIGHUP and SIGPIPE
};

// "SIGINT", "SIGTERM", "SIGHUP", or "signal N".
std::string signal_name(int signal);

}  // namespace retrace::host
