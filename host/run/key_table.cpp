#include "host/run/key_table.h"

namespace retrace::host {

std::optional<KeyStroke> stroke_for_usage(uint16_t usage) {
    if (usage == 0) return std::nullopt;
    for (const KeyRow& row : kKeyRows) {
        if (row.usage == usage) return row.stroke;
    }
    return std::nullopt;
}

Shortcut shortcut_for_usage(uint16_t usage, bool alt, std::span<const ShortcutRow> own) {
    for (const std::span<const ShortcutRow> rows :
         {own, std::span<const ShortcutRow>(kShortcutRows)}) {
        for (const ShortcutRow& row : rows) {
            if (row.usage == usage && (alt || !row.alt)) return row.shortcut;
        }
    }
    return Shortcut::none;
}

std::optional<uint16_t> usage_for_code(std::string_view code) {
    if (code == kPauseCode) return kPauseUsage;
    for (const KeyRow& row : kKeyRows) {
        if (row.usage != 0 && row.code == code) return row.usage;
    }
    return std::nullopt;
}

std::optional<KeyStroke> stroke_for_code(std::string_view code) {
    if (code.empty()) return std::nullopt;
    for (const KeyRow& row : kKeyRows) {
        if (row.code == code) return row.stroke;
    }
    return std::nullopt;
}

}  // namespace retrace::host
