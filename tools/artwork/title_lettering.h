// The picture's title, "RETRACE", in big chrome letters with depth.
#pragma once

#include "tools/artwork/indexed_image.h"

namespace retrace::artwork {

void paint_title(IndexedImage& picture);

}  // namespace retrace::artwork
