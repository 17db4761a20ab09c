// The machine as the intro sees it: ports, the interrupt flag, conventional memory at
// segment:offset, the intro's interrupt handlers, BIOS and DOS services and a far call.
// The intro touches a machine through this interface alone, so the same sources run
// on the emulated PC and on a real one. Freestanding: no allocation, no exceptions.
//
// The folder: pc.h, this interface; memory.h, conventional memory, all that the effects'
// steps reach, its bytes read and written inline where a machine offers them; pic.h, the
// end of interrupt the intro's handlers send.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace retrace {

// A real-mode far address: offset word, then segment word, as in the vector table.
struct FarPtr {
    uint16_t offset = 0;
    uint16_t segment = 0;
};

inline constexpr bool operator==(FarPtr a, FarPtr b) {
    return a.offset == b.offset && a.segment == b.segment;
}

// The registers a far call into another component carries.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

class Pc;

// An interrupt handler of the intro. It runs with interrupts disabled, as after INT,
// and returns as with IRET, leaving the interrupted code's state as it was.
using InterruptHandler = void (*)(Pc&);

// Points in the intro's run that a tracing machine records. A plain machine, real or
// emulated, ignores them; they change nothing in the run.
enum class Checkpoint : uint8_t {
    pass_begin,  // value: the pass's EffectFlags snapshot
    step,        // value: the EffectFlags bit number (0 to 7) of the step about to run
    pass_end,    // value: EffectFlags after the steps; the pass's frame_sync has returned
    exit_hold,   // the exit screen is in place and its hold begins
};

class Pc : public Memory {
public:
    // I/O ports. Each access takes about one ISA bus cycle.
    virtual uint8_t in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
    // REP OUTSB: count bytes from segment:offset upward, each written to the port.
    virtual void outs(uint16_t port, uint16_t segment, uint16_t offset, uint16_t count) = 0;

    // The processor's interrupt flag (CLI / STI).
    virtual void cli() = 0;
    virtual void sti() = 0;

    // The paragraph at which the intro image lies (the intro's load segment).
    virtual uint16_t image_segment() = 0;
    // The far address at which the machine enters the given handler; it is what the
    // intro writes into an interrupt vector.
    virtual FarPtr handler_address(InterruptHandler handler) = 0;

    // BIOS: INT 10h function 00h, set video mode (bit 7 clear: memory cleared).
    virtual void bios_set_video_mode(uint8_t mode) = 0;
    // BIOS: INT 15h function 86h, wait the given number of microseconds.
    virtual void bios_wait(uint32_t microseconds) = 0;
    // DOS: INT 21h function 09h, print the "$"-terminated text at segment:offset.
    virtual void dos_print(uint16_t segment, uint16_t offset) = 0;
    // DOS: INT 21h function 07h, read a character without echo, waiting for one.
    virtual uint8_t dos_read_key() = 0;
    // DOS: INT 21h function 4Ch, end the program. On a real machine it does not
    // return; the emulated one records the code and the caller returns at once.
    virtual void dos_exit(uint8_t return_code) = 0;

    // A far call into another component (the sound driver), with the given registers.
    virtual void far_call(FarPtr entry, Registers& registers) = 0;

    virtual void checkpoint(Checkpoint what, uint8_t value) = 0;

protected:
    ~Pc() = default;
};

}  // namespace retrace
