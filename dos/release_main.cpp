// RETRACE.EXE: the intro on the PC it was started on.
#include "dos/real_pc.h"
#include "runner/intro.h"

extern "C" void dos_main(uint16_t psp, uint16_t program, uint16_t image) {
    dos::RealPc pc({.psp = psp, .program = program, .image = image});
    retrace::run_intro(pc);
}
