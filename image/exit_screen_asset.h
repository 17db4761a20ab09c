// exit-screen.txt: the exit screen's 25 lines of 80 characters. The attributes are not in
// the file: they follow from the screen's fixed row structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/input_file.h"

namespace retrace::image {

inline constexpr size_t kExitScreenRows = 25;
inline constexpr size_t kExitScreenColumns = 80;
inline constexpr uint8_t kBlankAttribute = 0x00;  // a blank cell is a space, black on black

// What the exit screen's structure fixes in a row: the character its text must be made
// of (or 0 for any text), the attributes of its text, how many cells from the left hold
// text (the rest are blank), and the rule in words.
struct ExitRowShape {
    char32_t only = 0;
    uint8_t first_attribute = kBlankAttribute;
    uint8_t attribute = kBlankAttribute;
    size_t text_cells = 0;
    const char* rule = "";
};

ExitRowShape exit_row_shape(size_t row);

// Ten times the most a valid file holds (2,000 characters of up to 3 bytes, 25 line ends).
inline constexpr InputLimit kExitScreenFile{64 << 10, "an exit screen file"};

// The 4,000 bytes of the ExitScreen: character (code page 437), attribute, row-major.
Result<std::vector<uint8_t>> read_exit_screen(const std::string& path);

// The same rules for the file's bytes; name stands for the file in messages.
Result<std::vector<uint8_t>> parse_exit_screen(std::string_view bytes, const std::string& name);

}  // namespace retrace::image
