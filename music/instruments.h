// The tune's instruments, every sample computed here: drums from sine sweeps, noise and
// clusters of square waves, tones from single cycles summed from their harmonics.
#pragma once

#include <cstdint>
#include <vector>

#include "music/xm_module.h"

namespace retrace::music {

// Instrument numbers as the patterns name them.
enum InstrumentNumber : uint8_t {
    kKick = 1,
    kSnare,
    kClosedHat,
    kOpenHat,
    kCrash,
    kBass,
    kPad,
    kLead,
    kEcho,
    kArp,
    kBell,
};

// Drums are tuned to sound as made when played at C-4.
inline constexpr uint8_t kDrumNote = 49;

std::vector<Instrument> make_instruments();

}  // namespace retrace::music
