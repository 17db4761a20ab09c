// The intro's picture: a city at dusk under its title, a black band for the scroller
// and a grid floor below it. 320 x 200 indices into the TargetPalette.
#pragma once

#include "tools/artwork/indexed_image.h"

namespace retrace::artwork {

IndexedImage make_picture();

}  // namespace retrace::artwork
