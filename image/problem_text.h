// A Problem in words, without the file name: "FIELD at OFFSETh is FOUND; allowed: ALLOWED".
#pragma once

#include <string>

#include "image/image.h"

namespace retrace::image {

std::string problem_text(const Problem& problem);

}  // namespace retrace::image
