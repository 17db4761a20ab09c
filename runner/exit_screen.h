// The exit screen in text mode: shown whole or scrolled in from the bottom edge, held,
// then cleared.
#pragma once

#include <cstdint>

#include "model/segments.h"
#include "platform/pc.h"

namespace retrace {

// How long exit_delay holds the exit screen. A fixed time, the same on every
// processor, rather than a count of empty loop passes whose length would depend on
// the machine's speed.
inline constexpr uint32_t kExitDelayMicroseconds = 2'000'000;

// Copies the whole exit screen into text memory at once.
void show_exit_screen(Pc& pc, const Segments& segments);
// Raises the exit screen from the bottom edge one scan line a frame through the
// Preset Row Scan; 385 frames, ending with exit-screen rows 0 to 23 in text rows 1 to 24.
void scroll_in_exit_screen(Pc& pc, const Segments& segments);
void exit_delay(Pc& pc);
// Every cell becomes character 0 in attribute 07h.
void clear_text_screen(Pc& pc);

}  // namespace retrace
