// The glowing grid floor below the scroller's band.
#pragma once

#include "tools/artwork/indexed_image.h"

namespace retrace::artwork {

void paint_floor(IndexedImage& picture);

}  // namespace retrace::artwork
