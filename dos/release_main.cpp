// RETRACE.EXE: the intro on the PC it was started on, with its sound driver.
#include "dos/real_pc.h"
#include "dos/sound_driver.h"
#include "runner/intro.h"

extern "C" void dos_main(uint16_t psp, uint16_t program, uint16_t image) {
    const retrace::dos::ProgramSegments segments{.psp = psp, .program = program, .image = image};
    retrace::dos::RealPc pc(segments);
    retrace::dos::install_sound_driver(pc, segments);
    retrace::run_intro(pc);
}
