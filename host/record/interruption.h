// Ctrl+C and SIGTERM during a long job: noted rather than obeyed at once, so that the
// job stops at its next refresh, removes what it had half written and exits with 128
// plus the signal's number, as a shell expects.
#pragma once

namespace host::record {

class Interruption {
public:
    // Catches SIGINT and SIGTERM until destroyed; then the handlers before are back.
    Interruption();
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // The signal that came, or 0.
    static int signal();
    // 130 for SIGINT, 143 for SIGTERM.
    static int exit_code();
};

}  // namespace host::record
