#include "host/run/key_table.h"

namespace retrace::host {

std::optional<KeyStroke> stroke_for_usage(uint16_t usage) {
    if (usage == 0) return std::nullopt;
    for (const KeyRow& row : kKeyRows) {
        if (row.usage == usage) return row.stroke;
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
