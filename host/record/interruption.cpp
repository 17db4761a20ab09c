#include "host/record/interruption.h"

namespace retrace::host::record {
namespace {

// The one that catches the signals now; the recorder's parts ask it without a handle.
const Interruption* current = nullptr;

}  // namespace

Interruption::Interruption() : stop_(nullptr) { current = this; }

Interruption::~Interruption() {
    if (current == this) current = nullptr;
}

int Interruption::signal() { return current != nullptr ? current->stop_.signal() : 0; }

int Interruption::exit_code() { return kExitSignalBase + signal(); }

}  // namespace retrace::host::record
