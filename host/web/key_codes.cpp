#include "host/web/key_codes.h"

namespace retrace::host::web {
std::optional<KeyStroke> pc_key_stroke(std::string_view code) { return stroke_for_code(code); }

PageKey page_key(std::string_view code, bool alt) {
    if (code == "F11") return PageKey::toggle_fullscreen;
    if (code == "F12") return PageKey::browser;
    if (code == "F9" || code == "Pause") return PageKey::pause;
    if (code == "F8") return PageKey::step;
    if (code == "F7") return PageKey::fast;
    if (alt && (code == "Enter" || code == "NumpadEnter")) return PageKey::toggle_fullscreen;
    return PageKey::none;
}

}  // namespace retrace::host::web
