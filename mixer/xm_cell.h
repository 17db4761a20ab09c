// What the bytes of an XM pattern's cell mean: the notes, the volume column's ranges and
// the effect numbers, as FastTracker 2 modules have them. The XM reader, the XM player,
// the song player and the tune's generator all read or write cells by these; it needs
// nothing beyond <cstdint>, so the DOS build's song player includes it too.
#pragma once

#include <cstdint>

namespace retrace::mixer::xm_cell {

// Notes 1 (C-0) to 96 (B-7), then the release; 0: no note.
inline constexpr uint8_t kKeyOff = 97;

// The volume column: 10h + volume (0 to 64) sets the volume, C0h + panning / 16 sets the
// panning; 00h-0Fh and 51h-5Fh do nothing. Above 50h the high digit names the command.
inline constexpr uint8_t kSetVolume = 0x10;
inline constexpr uint8_t kSetVolumeLast = 0x50;
inline constexpr uint8_t kSetPanning = 0xC0;
inline constexpr uint8_t kSetPanningLast = 0xCF;

constexpr bool sets_volume(uint8_t volume) {
    return volume >= kSetVolume && volume <= kSetVolumeLast;
}
constexpr bool sets_panning(uint8_t volume) {
    return volume >= kSetPanning && volume <= kSetPanningLast;
}

// The effect column: 0 to 9 and A (10) to Z (35), the parameter beside it.
namespace effect {
inline constexpr uint8_t kArpeggio = 0x0;  // with parameter 0: no effect at all
inline constexpr uint8_t kSetPanning = 0x8;
inline constexpr uint8_t kPositionJump = 0xB;  // to the order in the parameter
inline constexpr uint8_t kSetVolume = 0xC;     // 0 to 64
inline constexpr uint8_t kPatternBreak = 0xD;  // to the row in the parameter's two decimal digits
inline constexpr uint8_t kSetSpeed = 0xF;      // ticks a row below kFirstTempo, the tempo from it
inline constexpr uint8_t kSetGlobalVolume = 0x10;  // G: 0 to 64
inline constexpr uint8_t kCount = 36;
inline constexpr uint8_t kFirstTempo = 32;

// The row a pattern break goes to: its parameter read as two decimal digits.
constexpr uint16_t break_row(uint8_t parameter) {
    return static_cast<uint16_t>((parameter >> 4) * 10 + (parameter & 0x0F));
}
}  // namespace effect

// A cell as a pattern's data stores it: a byte with kPacked set, whose other bits say
// which of the five columns follow (those left out are 0); or else the note itself, the
// other four columns after it.
namespace packing {
inline constexpr uint8_t kPacked = 0x80;
inline constexpr uint8_t kNote = 0x01;
inline constexpr uint8_t kInstrument = 0x02;
inline constexpr uint8_t kVolume = 0x04;
inline constexpr uint8_t kEffect = 0x08;
inline constexpr uint8_t kParameter = 0x10;
}  // namespace packing

// The highest volume, of the channel, the global one and the volume effect's parameter.
inline constexpr uint8_t kFullVolume = 64;

}  // namespace retrace::mixer::xm_cell
