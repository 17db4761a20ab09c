#include "host/record/interruption.h"

#include <signal.h>

namespace host::record {
namespace {

volatile sig_atomic_t caught = 0;
struct sigaction previous_interrupt;
struct sigaction previous_terminate;

void note(int number) { caught = number; }

}  // namespace

Interruption::Interruption() {
    caught = 0;
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_interrupt);
    sigaction(SIGTERM, &action, &previous_terminate);
}

Interruption::~Interruption() {
    sigaction(SIGINT, &previous_interrupt, nullptr);
    sigaction(SIGTERM, &previous_terminate, nullptr);
}

int Interruption::signal() { return caught; }

int Interruption::exit_code() { return 128 + caught; }

}  // namespace host::record
