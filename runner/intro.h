// The intro runner: start-up, the frame loop and shutdown, written against Pc alone.
//
// The folder: intro, start-up, the frame loop's table of steps and shutdown; exit_screen,
// the exit screen's copy, scroll-in, hold and clear.
#pragma once

#include "platform/pc.h"

namespace retrace {

// The whole intro: start-up, frame loop, shutdown. Returns after exit_to_dos.
void run_intro(Pc& pc);

}  // namespace retrace
