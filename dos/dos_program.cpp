#include "dos/dos_program.h"

#include <algorithm>

#ifdef RETRACE_HAS_DOS_PROGRAM
extern "C" const uint8_t retrace_dos_program_bytes[];
extern "C" const uint8_t retrace_dos_program_end[];
#endif

namespace retrace::dos {

std::span<const uint8_t> built_program() {
#ifdef RETRACE_HAS_DOS_PROGRAM
    return {retrace_dos_program_bytes, retrace_dos_program_end};
#else
    return {};
#endif
}

std::vector<uint8_t> program_with_image(std::span<const uint8_t> image) {
    const std::span<const uint8_t> program = built_program();
    std::vector<uint8_t> exe(program.begin(), program.end());
    if (exe.size() >= kProgramImageOffset + image.size()) {
        std::copy(image.begin(), image.end(), exe.begin() + kProgramImageOffset);
    }
    return exe;
}

}  // namespace retrace::dos
