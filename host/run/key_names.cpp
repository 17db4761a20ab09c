#include "host/run/key_names.h"

#include <array>
#include <cctype>

#include "host/run/key_table.h"

namespace retrace::host {
namespace {

// The names of host/run/key_table's rows, in its order, aliases after each key's first name.
constexpr size_t kNameCount = [] {
    size_t count = 0;
    for (const KeyRow& row : kKeyRows) {
        for (const std::string_view& name : row.names) count += name.empty() ? 0 : 1;
    }
    return count;
}();

constexpr std::array<KeyName, kNameCount> kKeyNames = [] {
    std::array<KeyName, kNameCount> names{};
    size_t next = 0;
    for (const KeyRow& row : kKeyRows) {
        for (const std::string_view& name : row.names) {
            if (!name.empty()) names[next++] = {name, row.stroke.keys[0]};
        }
    }
    return names;
}();

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::span<const KeyName> key_names() { return kKeyNames; }

std::optional<pc::Key> find_key(std::string_view name) {
    for (const KeyName& entry : kKeyNames) {
        if (same_ignoring_case(entry.name, name)) return entry.key;
    }
    return std::nullopt;
}

}  // namespace retrace::host
