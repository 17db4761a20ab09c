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

enum class PageKey : uint8_t {
    none,               // a key for the emulated PC (or for nobody)
    toggle_fullscreen,  // F11, Alt+Enter
    browser,            // F12: the browser's own (its tools), never the PC's
    pause,              // F9, Pause: pauses and resumes the emulated PC
    step,               // F8: one refresh, then paused
    fast,               // F7, while held: the PC runs unpaced
};

PageKey page_key(std::string_view code, bool alt);

}  // namespace retrace::host::web
