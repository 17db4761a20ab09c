// The processor's side of interrupts: the interrupt flag, the acknowledge that takes the
// PIC's highest request and its vector, the vector table in memory that gives the
// handler's far address, and the native handler placed there, run with the flag clear
// and left with the flag as it was, as IRET restores it. A vector that points where no
// handler is placed is a machine fault. A handler breaks off any poll in progress, both
// the interrupted program's and its own.
//
// Vectors are written a word at a time with interrupts off; each is reported once it is
// whole: at the next STI, before an interrupt goes through the table, and at exit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/handler_table.h"
#include "pc/memory.h"
#include "pc/pic.h"
#include "pc/poll_skipping.h"
#include "platform/pc.h"

namespace retrace::pc {

class InterruptDispatch {
public:
    class Listener {
    public:
        virtual void vector_changed(uint8_t number, FarPtr address) = 0;

    protected:
        ~Listener() = default;
    };

    static constexpr std::size_t kVectorTableBytes = 0x400;

    // Handlers run against `processor`.
    InterruptDispatch(Pic& pic, ConventionalMemory& memory, const HandlerTable& handlers,
                      PollSkipping& polls, Pc& processor, Listener& listener)
        : pic_(pic), memory_(memory), handlers_(handlers), polls_(polls), processor_(processor),
          listener_(listener) {}

    // The vector table as it stands now counts as reported.
    void take_vectors_as_reported();

    bool flag() const { return flag_; }
    void clear_flag() { flag_ = false; }
    // The flag a service's caller had, back after the service.
    void restore_flag(bool flag) { flag_ = flag; }
    // STI: the vectors are reported, then what is pending is taken.
    void set_flag();

    // A request the processor would take now.
    bool pending() const { return flag_ && pic_.deliverable(); }
    // Takes interrupts for as long as one is pending.
    void serve();

    bool in_handler() const { return depth_ > 0; }

    void report_vector_changes();

private:
    void dispatch(uint8_t vector);

    Pic& pic_;
    ConventionalMemory& memory_;
    const HandlerTable& handlers_;
    PollSkipping& polls_;
    Pc& processor_;
    Listener& listener_;

    bool flag_ = true;
    int depth_ = 0;  // handlers running
    std::array<uint8_t, kVectorTableBytes> reported_{};
};

}  // namespace retrace::pc
