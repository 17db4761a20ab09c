// The name of the field that an image byte belongs to, in the words of the image's
// messages: "StarSlot[3].Position", "TargetPalette[12].green", "Picture[17,150]".
#pragma once

#include <cstdint>
#include <string>

namespace retrace::image {

std::string field_at(uint32_t offset);

}  // namespace retrace::image
