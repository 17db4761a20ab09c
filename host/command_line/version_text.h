// What `retrace --version` says: the version, and the features built in, each with the
// library it is made with, and any whose plugin this installation lacks.
#pragma once

#include <string>

namespace retrace::host {

std::string version_text();

}  // namespace retrace::host
