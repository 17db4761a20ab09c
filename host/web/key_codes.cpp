#include "host/web/key_codes.h"

namespace retrace::host::web {
std::optional<KeyStroke> pc_key_stroke(std::string_view code) { return stroke_for_code(code); }

Shortcut page_key(std::string_view code, bool alt) {
    const std::optional<uint16_t> usage = usage_for_code(code);
    return usage ? shortcut_for_usage(*usage, alt, kPageShortcuts) : Shortcut::none;
}

}  // namespace retrace::host::web
