// Code page 437, the character set of the PC's text modes and of its console fonts,
// and its standard mapping to Unicode. 01h-1Fh and 7Fh are the graphic symbols the
// display shows for those codes (smiley faces, card suits, arrows, the house), not
// control characters; 00h is the blank character and maps to U+0000.
#pragma once

#include <cstdint>
#include <optional>

namespace retrace::charset {

char32_t cp437_to_unicode(uint8_t code);

// The inverse of cp437_to_unicode: nothing for a character code page 437 lacks.
std::optional<uint8_t> unicode_to_cp437(char32_t character);

}  // namespace retrace::charset
