#include "host/window/key_map.h"

namespace retrace::host::window {
// SDL's scan codes are the USB HID usages of the keyboard page.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_SPACE == 0x2C && SDL_SCANCODE_RGUI == 0xE7);

std::optional<KeyStroke> pc_key_stroke(SDL_Scancode scancode) {
    if (scancode < 0) return std::nullopt;
    return stroke_for_usage(static_cast<uint16_t>(scancode));
}

HostShortcut host_shortcut(SDL_Scancode scancode, uint16_t modifiers) {
    const bool alt = (modifiers & KMOD_ALT) != 0;
    switch (scancode) {
        case SDL_SCANCODE_F11: return HostShortcut::toggle_fullscreen;
        case SDL_SCANCODE_F12: return HostShortcut::screenshot;
        case SDL_SCANCODE_F9:
        case SDL_SCANCODE_PAUSE: return HostShortcut::pause;
        case SDL_SCANCODE_F8: return HostShortcut::step;
        case SDL_SCANCODE_F7: return HostShortcut::fast;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return alt ? HostShortcut::toggle_fullscreen : HostShortcut::none;
        default: return HostShortcut::none;
    }
}

}  // namespace retrace::host::window
