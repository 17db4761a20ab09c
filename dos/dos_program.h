// RETRACE.EXE as this build made it, for the host: the DOS program that `retrace image
// exe` wraps around any intro image. The image lies in the program's file right after
// its MZ header and the sound driver's place (exe_layout.inc), so another image of the
// same size takes its place as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace retrace::dos {

// 32 bytes of MZ header, then the 4,128 bytes of the sound driver's place.
inline constexpr size_t kProgramImageOffset = 32 + 4128;

// The program, or nothing where the build had no tools for it (nasm, g++-multilib).
std::span<const uint8_t> built_program();

// The program with `image` in its image's place; `image` has the stored image's size.
std::vector<uint8_t> program_with_image(std::span<const uint8_t> image);

}  // namespace retrace::dos
