// What a recording's frames should show, made from the headless host's dumps: the
// picture of a refresh (the framebuffer as the pass after it drew it, through the
// palette the pass before uploaded: a refresh ends while the next pass waits to upload)
// or of the text screen, scaled into the frame as the window scales it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/display/scaling.h"
#include "host/display/scaling_mode.h"

namespace retrace::record_test {

struct DumpPicture {
    int width = 0, height = 0;
    bool indexed = false;
    std::vector<uint8_t> indices;  // indexed: one a pixel
    std::array<uint8_t, 768> palette{};
    std::vector<uint8_t> rgb;  // every picture: three bytes a pixel
};

std::optional<DumpPicture> read_dump(const std::string& path);

// 0x00RRGGBB pixels: `drawn`'s indices through `uploaded`'s palette, or a picture's own.
std::vector<uint32_t> refresh_pixels(const DumpPicture& uploaded, const DumpPicture& drawn);
std::vector<uint32_t> picture_pixels(const DumpPicture& picture);

// RGB of the frame: the pixels fitted into it in the 4:3 shape, black bars around.
std::vector<uint8_t> scaled_frame(const std::vector<uint32_t>& pixels, host::Size source,
                                  host::Size frame, host::Scaling scaling);

struct Difference {
    double mean = 0;  // over every channel of every pixel
    int largest = 0;
};
Difference difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace retrace::record_test
