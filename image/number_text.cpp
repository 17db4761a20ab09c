#include "image/number_text.h"

#include <charconv>
#include <cstdio>

namespace retrace::image {

std::optional<uint32_t> parse_number(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars takes no sign for an unsigned type; a leading "+" or space is refused too.
    if (text.empty() || text.front() == '+' || text.front() == ' ') return std::nullopt;
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*Xh", digits, static_cast<unsigned>(value));
    return text;
}

std::string hex_and_decimal(uint32_t value, int digits) {
    return hex(value, digits) + " (" + std::to_string(value) + ")";
}

}  // namespace retrace::image
