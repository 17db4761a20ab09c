// The showcase image: the stored assets with everything the stored configuration leaves
// off switched on, so that one run shows every effect at work.
#pragma once

#include "image/image.h"

namespace retrace::image {

// EffectFlags BBh (the stored BAh with STAR_STREAKS), ExitOptions 00h (the exit screen
// scrolls in and is held until Space) and a CycleTable that cycles the three ranges the
// picture is drawn for (tools/artwork/scene_palette.h):
//   entries 208-239, the floor's cross lines, up: the lines run toward the viewer;
//   entries 127-188, the title's chrome, one entry a row, up: the chrome rolls down;
//   entries 60-79, the twinkling stars, up: each star swells and fades in turn.
// The assets folder and the other options are left as they are.
BuildOptions showcase_options();

}  // namespace retrace::image
