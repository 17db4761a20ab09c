// Ctrl+C, SIGTERM and SIGHUP during a long job: noted rather than obeyed at once (by a
// host::RunStop), so that the job stops at its next refresh, removes what it had half
// written and exits with 128 plus the signal's number, as a shell expects.
#pragma once

#include "host/run/run_stop.h"

namespace retrace::host::record {

class Interruption {
public:
    // Catches the signals until destroyed; then the handlers before are back.
    Interruption();
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // The signal that came, or 0.
    static int signal();
    // 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.
    static int exit_code();

    // What finish_run is told of the run's end.
    const RunStop& stop() const { return stop_; }

private:
    RunStop stop_;
};

}  // namespace retrace::host::record
