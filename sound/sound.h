// The sound option and the calls into the outside sound driver. Everything here turns
// on SoundIrq: while it is 0 no menu is shown and the driver is never called.
//
// The folder: sound, the menu and the driver's call sequence; timer, the frame-locked timer
// that sound_start installs and sound_stop removes.
#pragma once

#include <cstdint>

#include "model/segments.h"
#include "platform/pc.h"

namespace retrace {

// The driver's entry and the word the intro writes into it, offsets in its segment.
inline constexpr uint16_t kSoundDriverEntry = 0x000F;
inline constexpr uint16_t kSoundDriverWord = 0x000C;
inline constexpr uint16_t kSoundBlasterPort = 0x220;

// Asks for the card's interrupt line on the DOS console and stores it in SoundIrq.
void sound_menu(Pc& pc, const Segments& segments);
// Writes the driver's word at 000Ch, then functions 0 and 5, the frame-locked timer
// (timer_install), functions 3 and 1.
void sound_start(Pc& pc, const Segments& segments);
// Function 4, once a frame.
void sound_poll(Pc& pc, const Segments& segments);
// Function 2, then timer_remove.
void sound_stop(Pc& pc, const Segments& segments);
// The one gate to the driver: a far call to its entry while SoundIrq is not 0.
void sound_call(Pc& pc, const Segments& segments, Registers& registers);

}  // namespace retrace
