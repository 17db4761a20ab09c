// exit-screen.txt: the exit screen's 25 lines of 80 characters. The attributes are not in
// the file: they follow from the screen's fixed row structure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace image {

// The 4,000 bytes of the ExitScreen: character (code page 437), attribute, row-major.
std::vector<uint8_t> read_exit_screen(const std::string& path);

}  // namespace image
