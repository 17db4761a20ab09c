// The horizon: a far mountain range, the city in front of it and the water at its feet.
#pragma once

#include "tools/artwork/indexed_image.h"

namespace retrace::artwork {

void paint_mountains(IndexedImage& picture);
void paint_city(IndexedImage& picture);
void paint_water(IndexedImage& picture);

}  // namespace retrace::artwork
