// Where the program's plugins are: beside the program itself, found by its own path,
// never through the library search path or the environment.
#pragma once

#include <filesystem>

namespace host {

// The file of that name in the program's folder; the name alone when the program's
// path cannot be read.
std::filesystem::path beside_program(const char* file);

}  // namespace host
