#include "host/beside_program.h"

#include <system_error>

namespace host {

std::filesystem::path beside_program(const char* file) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return file;
    return program.parent_path() / file;
}

}  // namespace host
