// The text screen as the machine shows it, ready for the renderer: what the dumps and
// the window both draw.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "pc/vga/text_renderer.h"

namespace retrace::host {

// At `refresh`: the cells (with the row after the 25th, which a preset row scan brings
// up into view), the colours, Preset Row Scan, the cursor and the blink phases.
pc::TextScreen text_screen_of(const pc::Machine& machine, uint64_t refresh);

}  // namespace retrace::host
