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

// The window's own keys beside the hosts' shortcuts (kShortcutRows): F12 takes a
// screenshot.
inline constexpr ShortcutRow kWindowShortcuts[] = {
    {usage_of("F12"), false, Shortcut::screenshot},
};

// What the window does itself with the key (kShortcutRows, kWindowShortcuts): the
// emulated PC never sees these keys.
Shortcut host_shortcut(SDL_Scancode scancode, uint16_t modifiers);

}  // namespace retrace::host::window
