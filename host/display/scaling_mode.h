// How the window enlarges the picture, as --scaling names it.
#pragma once

#include <cstdint>

namespace retrace::host {

enum class Scaling : uint8_t {
    sharp,    // a whole-number nearest prescale, then a smooth fit of what remains
    nearest,  // every screen pixel takes the nearest source pixel
    smooth,   // linear filtering all the way
};

constexpr const char* scaling_name(Scaling scaling) {
    switch (scaling) {
        case Scaling::sharp: return "sharp";
        case Scaling::nearest: return "nearest";
        case Scaling::smooth: return "smooth";
    }
    return "";
}

}  // namespace retrace::host
