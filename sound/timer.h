// The frame-locked timer: while sound is on, the timer interrupt (IRQ 0, vector 08h) is
// taken over and channel 0 of the PIT runs at a period a little under two frames, which
// every service restarts, so that the interrupt settles at the end of every second
// frame_sync.
#pragma once

#include <cstdint>

#include "model/segments.h"
#include "platform/pc.h"

namespace retrace {

inline constexpr uint16_t kPitChannel0 = 0x40;
inline constexpr uint16_t kPitCommand = 0x43;
// Channel 0, low byte then high byte, mode 3 (square wave), binary.
inline constexpr uint8_t kPitSquareWave = 0x36;
inline constexpr uint8_t kPitLatchChannel0 = 0x00;
inline constexpr uint8_t kTimerVector = 0x08;

// The input clocks of one frame from the count latched one frame after a restart at
// 65,536: the count goes down by two a clock, so t = ((65,536 - C) mod 65,536) / 2.
uint16_t frame_clocks_from_count(uint16_t latched_count);
// The channel 0 count for a frame of t clocks: 2 (t - t / 256), about 255/256 of two
// frames; at most 65,280, and 0 (65,536 to the PIT) for t = 0.
uint16_t timer_reload_for_frame(uint16_t frame_clocks);

// Saves vector 08h and puts timer_isr in its place, measures the frame between two
// frame_syncs and starts channel 0 with the reload derived from it. Takes one to two
// frames; returns with interrupts enabled.
void timer_install(Pc& pc, const Segments& segments);
// Interrupt 08h while sound is on: ends the interrupt, then restarts channel 0 with
// TimerReload. It does not chain: the BIOS tick does not run meanwhile.
void timer_isr(Pc& pc);
// Puts the saved vector back, whatever vector 08h holds now, and channel 0 back to
// count 65,536, the standard 18.2 Hz.
void timer_remove(Pc& pc, const Segments& segments);

}  // namespace retrace
