#include "image/utf8_text.h"

#include <cstdio>
#include <optional>

#include "image/number_text.h"

namespace retrace::image {

namespace {

// The length of a sequence from its lead byte, and the smallest value it may encode.
struct Lead {
    size_t length;
    char32_t value;
    char32_t minimum;
};

std::optional<Lead> lead_of(uint8_t byte) {
    if (byte < 0x80) return Lead{1, byte, 0};
    if ((byte & 0xE0) == 0xC0) return Lead{2, char32_t(byte & 0x1F), 0x80};
    if ((byte & 0xF0) == 0xE0) return Lead{3, char32_t(byte & 0x0F), 0x800};
    if ((byte & 0xF8) == 0xF0) return Lead{4, char32_t(byte & 0x07), 0x10000};
    return std::nullopt;
}

std::string position_in_bytes(std::string_view bytes, size_t offset) {
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;  // continuation bytes belong to the character before
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

Result<std::u32string> decode_utf8(std::string_view bytes, const std::string& name) {
    std::u32string text;
    text.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto refusal = [&] {
            return Refusal{name + ": " + position_in_bytes(bytes, i) + ": not UTF-8 (byte " +
                           hex(static_cast<uint8_t>(bytes[i]), 2) + ")"};
        };
        const std::optional<Lead> lead = lead_of(static_cast<uint8_t>(bytes[i]));
        if (!lead) return refusal();
        char32_t value = lead->value;
        for (size_t k = 1; k < lead->length; ++k) {
            if (i + k >= bytes.size()) return refusal();
            const auto byte = static_cast<uint8_t>(bytes[i + k]);
            if ((byte & 0xC0) != 0x80) return refusal();
            value = value << 6 | (byte & 0x3F);
        }
        if (value < lead->minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return refusal();
        text.push_back(value);
        i += lead->length;
    }
    return text;
}

std::string encode_utf8(std::u32string_view text) {
    std::string bytes;
    for (const char32_t c : text) {
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | c >> 6);
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | c >> 12);
            bytes += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | c >> 18);
            bytes += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            bytes += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

std::string quote_character(char32_t character) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    if (character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0))
        return code;
    return "'" + encode_utf8(std::u32string_view(&character, 1)) + "' (" + code + ")";
}

std::vector<std::u32string> split_lines(std::u32string_view text) {
    std::vector<std::u32string> lines;
    if (text.empty()) return lines;
    if (text.back() == U'\n') text.remove_suffix(1);
    size_t start = 0;
    while (true) {
        const size_t end = text.find(U'\n', start);
        lines.emplace_back(text.substr(
            start, end == std::u32string_view::npos ? std::u32string_view::npos : end - start));
        if (end == std::u32string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

std::string text_position(std::u32string_view text, size_t index) {
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < index && i < text.size(); ++i) {
        if (text[i] == U'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace retrace::image
