// The text assets are UTF-8 files whose rules speak of characters, lines and columns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "refusal/refusal.h"

namespace retrace::image {

// Decodes UTF-8 (no overlong forms, surrogates or values past U+10FFFF); refuses
// "NAME: line L, column C: not UTF-8 (byte E2h)".
Result<std::u32string> decode_utf8(std::string_view bytes, const std::string& name);

std::string encode_utf8(std::u32string_view text);

// A character as messages show it: "'é' (U+00E9)", or "U+000D" for a control character.
std::string quote_character(char32_t character);

// The lines of a text split at LF. A single LF at the very end ends the last line.
std::vector<std::u32string> split_lines(std::u32string_view text);

// "line 3, column 17", both counted from 1, of the character at index in text.
std::string text_position(std::u32string_view text, size_t index);

}  // namespace retrace::image
