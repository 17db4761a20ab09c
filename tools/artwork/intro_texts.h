// The intro's words: the scroller's message, the exit screen and the sound menu, as
// UTF-8 lines that map to code page 437 (the scroller's to the big font's characters).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace retrace::artwork {

inline constexpr size_t kScrollTextLength = 220;
inline constexpr size_t kTextColumns = 80;
inline constexpr size_t kTextRows = 25;

// 220 characters of the font's charset: blanks while the reveal still covers the band,
// the message, blanks.
std::string scroll_text();

// 25 lines of 80 characters in the exit screen's fixed row structure.
std::vector<std::string> exit_screen_lines();

// The 8 lines of 23 characters of the sound card menu.
std::vector<std::string> sound_menu_lines();

}  // namespace retrace::artwork
