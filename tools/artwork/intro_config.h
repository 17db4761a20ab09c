// data/intro.json: the configuration bytes and the stored bytes that are not assets.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace retrace::artwork {

inline constexpr int kStarRowCount = 65;

// The 65 runner bytes at image offsets 0000h to 0040h, which the star streaks read as
// screen rows.
std::array<uint8_t, kStarRowCount> star_rows();

// The whole file, one setting to a line.
std::string intro_config_json();

}  // namespace retrace::artwork
