#include "host/run/run_stop.h"

#include <array>

#include "output/output_file.h"

namespace retrace::host {
namespace {

constexpr std::array<int, 4> kCaught = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

volatile std::sig_atomic_t received_signal = 0;

extern "C" void note_signal(int number) {
    if (received_signal == 0) received_signal = number;
}

}  // namespace

RunStop::RunStop(std::function<bool()> output_went_wrong)
    : output_went_wrong_(std::move(output_went_wrong)) {
    received_signal = 0;
    for (size_t i = 0; i < kCaught.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = kCaught[i] == SIGPIPE ? SIG_IGN : note_signal;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a call that waits on a pipe or a device (a reader that stalls, a
        // pipe nobody opened) is interrupted, and the writers, told that the run is
        // stopping, wait no longer; everything else carries on to the next refresh.
        action.sa_flags = 0;
        sigaction(kCaught[i], &action, &previous_[i]);
    }
    output::set_stopping_check([] { return received_signal != 0; });
}

RunStop::~RunStop() {
    output::set_stopping_check(nullptr);
    for (size_t i = 0; i < kCaught.size(); ++i) sigaction(kCaught[i], &previous_[i], nullptr);
}

void RunStop::on_refresh(pc::Machine& machine, uint64_t) {
    if (stopped_at_ || !requested()) return;
    stopped_at_ = pc::to_seconds(machine.now());
    machine.request_stop();
}

void RunStop::stop_for(std::string line, int exit_code) {
    if (!host_reason_) host_reason_.emplace(std::move(line), exit_code);
}

bool RunStop::requested() const {
    return received_signal != 0 || host_reason_ || (output_went_wrong_ && output_went_wrong_());
}

int RunStop::signal() const { return received_signal; }

std::string signal_name(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "signal " + std::to_string(signal);
    }
}

}  // namespace retrace::host
