// intro.json: the configuration bytes and the image bytes that are not assets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"
#include "model/image_layout.h"

namespace image {

struct IntroConfig {
    uint8_t sound_irq = 0;
    uint8_t effect_flags = 0;
    uint8_t exit_options = 0;
    std::array<uint8_t, 3> start_colour = {};  // fills every entry of CurrentPalette
    std::vector<CycleEntry> cycle_table;       // 1 to 16 entries
    std::array<uint8_t, retrace::image::kRunnerBytesSize> star_rows =
        {};  // image bytes 0000h-0040h
};

// Throws ImageError naming the file, the key and what it may hold.
IntroConfig read_intro_config(const std::string& path);

}  // namespace image
