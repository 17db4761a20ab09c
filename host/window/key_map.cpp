#include "host/window/key_map.h"

namespace retrace::host::window {
// SDL's scan codes are the USB HID usages of the keyboard page.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_SPACE == 0x2C && SDL_SCANCODE_RGUI == 0xE7);

std::optional<KeyStroke> pc_key_stroke(SDL_Scancode scancode) {
    if (scancode < 0) return std::nullopt;
    return stroke_for_usage(static_cast<uint16_t>(scancode));
}

Shortcut host_shortcut(SDL_Scancode scancode, uint16_t modifiers) {
    if (scancode < 0) return Shortcut::none;
    return shortcut_for_usage(static_cast<uint16_t>(scancode), (modifiers & KMOD_ALT) != 0,
                              kWindowShortcuts);
}

}  // namespace retrace::host::window
