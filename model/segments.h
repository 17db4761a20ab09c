// The image's reference words as start-up resolves them: real segments, each the
// stored paragraph plus the image's own, modulo 10000h.
#pragma once

#include <cstdint>

namespace retrace {

struct Segments {
    uint16_t image = 0;
    uint16_t picture = 0;
    uint16_t font = 0;
    uint16_t sound_driver = 0;
    uint16_t sound_driver_argument = 0;
};

}  // namespace retrace
