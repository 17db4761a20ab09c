// The song packer: an XM module as the song player wants it (mixer/packed_song.h), for
// the DOS build's sound driver. It plays what the song player plays: the XM player's
// notes, instruments and effects (8, B, C, D, F, G), with forward loops only, 8-bit
// samples shorter than a segment and the player's limits on channels, orders,
// instruments and rows; a module that needs more is refused, the reason in one line.
// Panning does not reach the mono mix, so it is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "refusal/refusal.h"

namespace retrace::song_pack {

// The packed song, or the refusal with the reason in one line. The mix's level is set so
// that the loudest moment of the XM player's render, once through, comes to 90% of
// full scale in the mono mix.
Result<std::vector<uint8_t>> pack_song(std::span<const uint8_t> module);

}  // namespace retrace::song_pack
