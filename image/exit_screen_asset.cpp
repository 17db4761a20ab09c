#include "image/exit_screen_asset.h"

#include "charset/cp437.h"
#include "image/utf8_text.h"

namespace retrace::image {

namespace {

constexpr size_t kRows = kExitScreenRows;
constexpr size_t kColumns = kExitScreenColumns;
// Code page 437 lies in the Basic Multilingual Plane: 3 bytes a character at most.
static_assert(kExitScreenFile.bytes >= 10 * (kRows * (kColumns * 3 + 1)));

}  // namespace

ExitRowShape exit_row_shape(size_t row) {
    if (row == 0) return {U'▄', 0x0F, 0x0F, kColumns, "row 0 is 80 lower half blocks '▄'"};
    if (row == 1) return {0, 0x7F, 0x7E, kColumns, ""};
    if (row == 2) return {U'▀', 0x08, 0x08, kColumns, "row 2 is 80 upper half blocks '▀'"};
    if (row >= 4 && row <= 20 && row % 4 == 0) {
        return {0, 0x03, 0x03, 75,
                "rows 4, 8, 12, 16 and 20 hold their text in the first 75 cells, then 5 spaces"};
    }
    if (row >= 6 && row <= 22 && row % 4 == 2) {
        return {0, 0x03, 0x03, 77,
                "rows 6, 10, 14, 18 and 22 hold their text in the first 77 cells, then 3 spaces"};
    }
    return {U' ', kBlankAttribute, kBlankAttribute, 0,
            "rows 3, 5, 7, ..., 21, 23 and 24 are blank: 80 spaces"};
}

Result<std::vector<uint8_t>> read_exit_screen(const std::string& path) {
    const Result<std::string> bytes = read_input_file(path, kExitScreenFile);
    if (!bytes) return bytes.refusal();
    return parse_exit_screen(*bytes, path);
}

Result<std::vector<uint8_t>> parse_exit_screen(std::string_view bytes, const std::string& name) {
    const Result<std::u32string> text = decode_utf8(bytes, name);
    if (!text) return text.refusal();
    const std::vector<std::u32string> lines = split_lines(*text);
    if (lines.size() != kRows) {
        return Refusal{name + ": " + std::to_string(lines.size()) +
                       " lines; the exit screen is exactly 25 lines of 80 characters"};
    }
    std::vector<uint8_t> screen;
    screen.reserve(kRows * kColumns * 2);
    for (size_t row = 0; row < kRows; ++row) {
        const std::u32string& line = lines[row];
        const std::string where = name + ": line " + std::to_string(row + 1) + " (screen row " +
                                  std::to_string(row) + ")";
        if (line.size() != kColumns) {
            const bool carriage_return = !line.empty() && line.back() == U'\r';
            return Refusal{where + ": " + std::to_string(line.size()) + " characters" +
                           (carriage_return ? ", ending in CR (write LF line ends)" : "") +
                           "; every line has exactly 80, trailing spaces included"};
        }
        const ExitRowShape shape = exit_row_shape(row);
        for (size_t column = 0; column < kColumns; ++column) {
            const char32_t character = line[column];
            const std::string cell = where + ", column " + std::to_string(column + 1) + ": " +
                                     quote_character(character);
            const bool in_text = column < shape.text_cells;
            if (!in_text && character != U' ') return Refusal{cell + "; " + shape.rule};
            if (in_text && shape.only != 0 && character != shape.only)
                return Refusal{cell + "; " + shape.rule};
            const std::optional<uint8_t> code = charset::unicode_to_cp437(character);
            if (!code) return Refusal{cell + " is not in code page 437"};
            screen.push_back(*code);
            if (!in_text) {
                screen.push_back(kBlankAttribute);
            } else {
                screen.push_back(column == 0 ? shape.first_attribute : shape.attribute);
            }
        }
    }
    return screen;
}

}  // namespace retrace::image
