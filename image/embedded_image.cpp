#include "image/embedded_image.h"

extern "C" const uint8_t retrace_embedded_image_bytes[];
extern "C" const uint8_t retrace_embedded_image_end[];

namespace image {

std::span<const uint8_t> embedded_image() {
    return {retrace_embedded_image_bytes,
            static_cast<size_t>(retrace_embedded_image_end - retrace_embedded_image_bytes)};
}

}  // namespace image
