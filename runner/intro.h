// The intro runner: start-up, the frame loop and shutdown, written against Pc alone.
#pragma once

#include "platform/pc.h"

namespace retrace {

// The whole intro: start-up, frame loop, shutdown. Returns after exit_to_dos.
void run_intro(Pc& pc);

}  // namespace retrace
