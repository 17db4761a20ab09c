// RETRACET.EXE, the test build: the intro on the real PC with its sound driver, with a
// record of the run left beside the program (recording_pc.h). Never the release.
#include "dos/recording_pc.h"
#include "dos/sound_driver.h"
#include "runner/intro.h"

extern "C" void dos_main(uint16_t psp, uint16_t program, uint16_t image) {
    const retrace::dos::ProgramSegments segments{.psp = psp, .program = program, .image = image};
    // In the bss, not on the stack: the record's buffers are some kilobytes.
    static retrace::dos::RecordingPc pc(segments);
    retrace::dos::install_sound_driver(pc, segments);
    retrace::run_intro(pc);
}
