// A Problem in words, without the file name: "FIELD at OFFSETh is FOUND; allowed: ALLOWED".
#pragma once

#include <string>

#include "image/image.h"

namespace image {

std::string problem_text(const Problem& problem);

}  // namespace image
