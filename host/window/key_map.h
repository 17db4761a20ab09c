// The window's keyboard: SDL's scan codes (positions on the keyboard, whatever the
// layout) to what a PC keyboard sends for the same key (host/run/key_table), and the few
// key combinations that the window keeps for itself.
#pragma once

#include <cstdint>
#include <optional>

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include "host/run/key_table.h"

namespace retrace::host::window {

// The key at this position of a PC keyboard; nothing for keys a PC keyboard does not
// have (media keys, F13 and up) and for Pause, whose E1h sequence has no make and break.
std::optional<KeyStroke> pc_key_stroke(SDL_Scancode scancode);

enum class HostShortcut : uint8_t { none, toggle_fullscreen, screenshot, pause, step, fast };

// Alt+Enter and F11 switch full screen on and off, F12 takes a screenshot; F9 (or
// Pause) pauses and resumes the emulated PC, F8 steps it one refresh, F7 runs it as
// fast as it goes while held. The window takes these keys; the emulated PC never sees
// them.
HostShortcut host_shortcut(SDL_Scancode scancode, uint16_t modifiers);

}  // namespace retrace::host::window
