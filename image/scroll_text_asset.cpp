#include "image/scroll_text_asset.h"

#include "image/image.h"
#include "image/utf8_text.h"
#include "model/image_layout.h"

namespace retrace::image {

namespace {

constexpr size_t kGlyphCount = 40;
constexpr size_t kLongestUtf8 = 4;
static_assert(kFontCharsetFile.bytes >= 16 * (kGlyphCount * kLongestUtf8 + 1));
static_assert(kScrollTextFile.bytes >= 16 * (layout::kScrollTextLength * kLongestUtf8 + 1));

// One line end after the text is allowed and is not part of it.
std::u32string without_final_line_end(std::u32string text) {
    if (!text.empty() && text.back() == U'\n') text.pop_back();
    return text;
}

}  // namespace

Result<std::u32string> read_font_charset(const std::string& path) {
    const Result<std::string> bytes = read_input_file(path, kFontCharsetFile);
    if (!bytes) return bytes.refusal();
    return parse_font_charset(*bytes, path);
}

Result<std::u32string> parse_font_charset(std::string_view text, const std::string& name) {
    Result<std::u32string> decoded = decode_utf8(text, name);
    if (!decoded) return decoded.refusal();
    const std::u32string charset = without_final_line_end(std::move(*decoded));
    if (charset.find(U'\n') != std::u32string::npos) {
        return Refusal{name + ": more than one line; the charset is one line of 40 characters"};
    }
    if (charset.size() != kGlyphCount) {
        return Refusal{name + ": " + std::to_string(charset.size()) +
                       " characters; the charset is one line of exactly 40, one for each glyph"};
    }
    for (size_t i = 0; i < charset.size(); ++i) {
        const size_t first = charset.find(charset[i]);
        if (first != i) {
            return Refusal{name + ": column " + std::to_string(i + 1) + ": " +
                           quote_character(charset[i]) + " repeats column " +
                           std::to_string(first + 1) +
                           "; each glyph writes a character of its own"};
        }
    }
    if (charset.back() != U' ') {
        return Refusal{name + ": column 40: " + quote_character(charset.back()) +
                       "; the last character is a space, the blank glyph 39"};
    }
    return charset;
}

Result<std::vector<uint8_t>> read_scroll_text(const std::string& path,
                                              std::u32string_view charset) {
    const Result<std::string> bytes = read_input_file(path, kScrollTextFile);
    if (!bytes) return bytes.refusal();
    return parse_scroll_text(*bytes, path, charset);
}

Result<std::vector<uint8_t>> parse_scroll_text(std::string_view bytes, const std::string& name,
                                               std::u32string_view charset) {
    Result<std::u32string> decoded = decode_utf8(bytes, name);
    if (!decoded) return decoded.refusal();
    const std::u32string text = without_final_line_end(std::move(*decoded));
    if (text.size() != layout::kScrollTextLength) {
        return Refusal{name + ": " + std::to_string(text.size()) +
                       " characters; the scroller text is exactly 220"};
    }
    std::vector<uint8_t> indices;
    indices.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t glyph = charset.find(text[i]);
        if (glyph == std::u32string_view::npos) {
            return Refusal{name + ": " + text_position(text, i) + ": " + quote_character(text[i]) +
                           " has no glyph in font-charset.txt"};
        }
        indices.push_back(static_cast<uint8_t>(glyph));
    }
    return indices;
}

}  // namespace retrace::image
