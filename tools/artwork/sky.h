// The dusk sky: the gradient, the stars and the setting sun.
#pragma once

#include "tools/artwork/indexed_image.h"

namespace retrace::artwork {

void paint_sky(IndexedImage& picture);
void paint_stars(IndexedImage& picture);
void paint_sun(IndexedImage& picture);

}  // namespace retrace::artwork
