// intro.json: the configuration bytes and the image bytes that are not assets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "image/input_file.h"
#include "model/image_layout.h"

namespace retrace::image {

struct IntroConfig {
    uint8_t sound_irq = 0;
    uint8_t effect_flags = 0;
    uint8_t exit_options = 0;
    std::array<uint8_t, 3> start_colour = {};  // fills every entry of CurrentPalette
    std::vector<CycleEntry> cycle_table;       // 1 to 16 entries
    std::array<uint8_t, layout::kRunnerBytesSize> star_rows = {};  // image bytes 0000h-0040h
};

// The configuration is a few kilobytes even when every number is written out in hex on
// a line of its own.
inline constexpr InputLimit kIntroConfigFile{64 << 10, "an intro.json file"};

// The configuration, or the refusal naming the file, the key and what it may hold.
Result<IntroConfig> read_intro_config(const std::string& path);

// The same from the file's text; name stands for the file in messages.
Result<IntroConfig> parse_intro_config(std::string_view text, const std::string& name);

}  // namespace retrace::image
