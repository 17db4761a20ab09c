// The image's configuration bytes: EffectFlags, one bit per effect, whose steps the
// frame loop calls in bit order, and ExitOptions, how the exit screen is shown.
#pragma once

#include <cstdint>

namespace retrace {

// EffectFlags.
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

}  // namespace retrace
