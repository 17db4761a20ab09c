// The page's keyboard: the browser's KeyboardEvent.code (a key's position on the
// keyboard, whatever the layout) to what a PC keyboard sends for the same key
// (host/run/key_table), and the few keys the page keeps for itself, as the window does with
// SDL's scan codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/run/key_table.h"

namespace retrace::host::web {

// The key at this position of a PC keyboard; nothing for codes a PC keyboard has no key
// for (media keys, F13 and up, "Unidentified") and for Pause, whose E1h sequence has no
// make and break.
std::optional<KeyStroke> pc_key_stroke(std::string_view code);

// The page's own keys beside the hosts' shortcuts (kShortcutRows): F12 is left to the
// browser (its tools).
inline constexpr ShortcutRow kPageShortcuts[] = {
    {usage_of("F12"), false, Shortcut::browser},
};

// What the page does itself with the key at this code (kShortcutRows, kPageShortcuts):
// the emulated PC never sees these keys.
Shortcut page_key(std::string_view code, bool alt);

}  // namespace retrace::host::web
