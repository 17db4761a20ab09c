// The intro runner: start-up, the frame loop and shutdown, written against Pc alone.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace retrace {

// EffectFlags: one bit per effect, its step called by the frame loop in bit order.
inline constexpr uint8_t STAR_STREAKS = 0x01;
inline constexpr uint8_t PICTURE_REVEAL = 0x02;
inline constexpr uint8_t SPACE_POLL = 0x04;
inline constexpr uint8_t PALETTE_CYCLE = 0x08;
inline constexpr uint8_t SCROLLER = 0x10;
inline constexpr uint8_t FADE_IN = 0x20;
inline constexpr uint8_t FADE_OUT = 0x40;
inline constexpr uint8_t SOUND_POLL = 0x80;

// ExitOptions.
inline constexpr uint8_t EXIT_PLAIN_COPY = 0x01;
inline constexpr uint8_t EXIT_TIMED = 0x02;

// The image's reference words as start-up resolves them: real segments, each the
// stored paragraph plus the image's own, modulo 10000h.
struct Segments {
    uint16_t image = 0;
    uint16_t picture = 0;
    uint16_t font = 0;
    uint16_t sound_driver = 0;
    uint16_t sound_driver_argument = 0;
};

// The whole intro: start-up, frame loop, shutdown. Returns after exit_to_dos.
void run_intro(Pc& pc);

}  // namespace retrace
