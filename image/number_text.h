// Numbers as people write them in options and in intro.json: decimal or 0x-hex.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace retrace::image {

// "42", "0x2A" or "0X2a"; no sign, no spaces, at most 32 bits.
std::optional<uint32_t> parse_number(std::string_view text);

// A value as the image's messages show it: "F780h (63360)"; digits is the least hex width.
std::string hex_and_decimal(uint32_t value, int digits);

// "F780h"
std::string hex(uint32_t value, int digits);

}  // namespace retrace::image
