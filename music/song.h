// The intro's tune: 125 beats a minute in A minor, eight patterns of four bars played in
// nine orders (69 seconds), looping from the second order, which follows the last as
// naturally as it follows the first.
#pragma once

#include "music/xm_module.h"

namespace retrace::music {

Module compose_song();

}  // namespace retrace::music
