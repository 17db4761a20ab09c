// The window's keyboard: SDL's scan codes (positions on the keyboard, whatever the
// layout) to what a PC keyboard sends for the same key, and the few key combinations
// that the window keeps for itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include "pc/keyboard.h"

namespace host::window {

// What one key sends: almost always one set-1 key; Print Screen, alone among the keys
// a PC keyboard has, sends two (a fake E0h 2Ah shift, then E0h 37h). They go down in
// order and come up in reverse order.
struct PcKeyStroke {
    std::array<pc::Key, 2> keys{};
    uint8_t count = 1;
};

// The key at this position of a PC keyboard; nothing for keys a PC keyboard does not
// have (media keys, F13 and up) and for Pause, whose E1h sequence has no make and break.
std::optional<PcKeyStroke> pc_key_stroke(SDL_Scancode scancode);

enum class HostShortcut : uint8_t { none, toggle_fullscreen, screenshot, pause, step, fast };

// Alt+Enter and F11 switch full screen on and off, F12 takes a screenshot; F9 (or
// Pause) pauses and resumes the emulated PC, F8 steps it one refresh, F7 runs it as
// fast as it goes while held. The window takes these keys; the emulated PC never sees
// them.
HostShortcut host_shortcut(SDL_Scancode scancode, uint16_t modifiers);

}  // namespace host::window
