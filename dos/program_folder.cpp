#include "dos/program_folder.h"

namespace retrace::dos {

namespace {

constexpr uint16_t kEnvironmentSegmentWord = 0x2C;
// DOS keeps an environment below 32 KiB; the search for its end stops there.
constexpr uint16_t kEnvironmentLimit = 0x8000;

}  // namespace

void program_folder(Memory& memory, uint16_t psp, char (&folder)[kPathBytes]) {
    folder[0] = 0;
    const uint16_t environment = memory.peek16(psp, kEnvironmentSegmentWord);
    const auto byte = [&](uint16_t at) { return memory.peek8(environment, at); };

    // The strings end with an empty one: two zero bytes in a row.
    uint16_t at = 0;
    while (at < kEnvironmentLimit && (byte(at) != 0 || byte(static_cast<uint16_t>(at + 1)) != 0)) {
        ++at;
    }
    if (at >= kEnvironmentLimit) return;
    const uint16_t strings_after = memory.peek16(environment, static_cast<uint16_t>(at + 2));
    if (strings_after == 0) return;
    at = static_cast<uint16_t>(at + 4);

    uint16_t length = 0;
    uint16_t folder_length = 0;
    while (length + 1 < kPathBytes) {
        const auto c = static_cast<char>(byte(static_cast<uint16_t>(at + length)));
        if (c == 0) break;
        folder[length++] = c;
        if (c == '\\' || c == ':') folder_length = length;
    }
    folder[folder_length] = 0;
}

}  // namespace retrace::dos
