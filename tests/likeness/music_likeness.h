// Whether two recordings are the same music, told from their loudness over time: how
// far one lies behind the other, how fast it runs against it, how alike the two
// envelopes are once aligned, and the longest silence in the second where the first
// sounds. For renderings by different mixers at different rates (the DOS build's 8-bit
// mono against the native stereo), whose waveforms differ but whose notes fall alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace retrace::likeness {

// Mono samples at a rate, any scale.
struct Recording {
    std::vector<float> samples;
    double rate = 0;
};

// Stereo 16-bit frames as one mono recording.
Recording mono_of_stereo(std::span<const int16_t> frames, double rate);
// The recording with every sample kept from `from_seconds` for `seconds`.
Recording stretch(const Recording& recording, double from_seconds, double seconds);

struct MusicLikeness {
    double offset_seconds = 0;  // where `reference`'s start lies in `other`
    double tempo_ratio = 1;     // other's time per reference's, measured end to end
    // of the 10 ms envelopes over the reference, each second aligned on its own within
    // 60 ms of the tempo's line
    double correlation = 0;
    // of their rises from one 10 ms to the next: where notes strike, which a steady
    // sound hides from the envelope's correlation
    double onset_correlation = 0;
    double longest_gap_seconds = 0;  // other silent while reference sounds
    double longest_gap_at = 0;       // in the reference
};

// The envelope correlation above which two recordings are taken for the same music.
// The DOS build's song player against the XM player measures 0.998, DOSBox's capture of
// the DOS build against the native render 0.967 to 0.996 from run to run (DOSBox's
// clock wavers); the tune without its kick, the loudest channel, 0.941.
inline constexpr double kSameMusic = 0.955;

// `reference` is found in `other` between `earliest_offset` and `latest_offset`
// seconds in; what follows compares `reference` whole with the stretch of `other` it
// lines up with, which must be there.
MusicLikeness compare_music(const Recording& reference, const Recording& other,
                            double earliest_offset, double latest_offset);

}  // namespace retrace::likeness
