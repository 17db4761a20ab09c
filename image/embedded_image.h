// The intro image built into the program: the stored configuration and assets.
#pragma once

#include <cstdint>
#include <span>

namespace image {

std::span<const uint8_t> embedded_image();

}  // namespace image
