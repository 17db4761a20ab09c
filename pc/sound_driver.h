// The place of the sound driver in the emulated PC: 102h paragraphs (4,128 bytes) below
// the intro's load segment, entered by a far call at offset 000Fh of its segment. The
// driver is a native component a host fits into the machine; with none fitted, a call
// there returns at once, as on a PC without a card whose driver does nothing.
#pragma once

#include <cstdint>

#include "pc/memory.h"
#include "pc/time/clock.h"
#include "platform/pc.h"

namespace retrace::pc {

inline constexpr uint16_t kSoundDriverParagraphs = 0x102;
inline constexpr uint16_t kSoundDriverEntry = 0x000F;

// What the driver sees of the machine during one call.
struct SoundDriverCall {
    ConventionalMemory& memory;  // the driver reads its own bytes here
    uint16_t segment = 0;        // where the driver lies
    Time now = 0;
    Time refresh_period = 0;  // of the display's current mode
};

class SoundDriver {
public:
    virtual ~SoundDriver() = default;
    // A far call to the entry, with the registers as the caller set them.
    virtual void call(const SoundDriverCall& call, Registers& registers) = 0;
};

}  // namespace retrace::pc
