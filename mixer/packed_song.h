// The packed song: a tracker module laid out for the song player (song_player.h), which
// plays it in real mode on a 386 with integer arithmetic only. The song packer
// (tools/song_pack) writes it from an XM module at build time: 8-bit samples, each on
// a paragraph of its own and shorter than a segment, the patterns' cells unpacked, the
// instruments' envelopes and vibrato as the module gives them, and the table of
// frequencies for one octave of linear periods. All values low byte first; offsets in
// bytes from the song's first byte.
#pragma once

#include <cstdint>

namespace retrace::mixer {

inline constexpr uint8_t kSongMagic[8] = {'R', 'T', 'S', 'O', 'N', 'G', '0', '1'};

// The header.
namespace song {
inline constexpr uint32_t kMagic = 0;  // 8 bytes
inline constexpr uint32_t kChannels = 8;
inline constexpr uint32_t kSpeed = 10;  // ticks a row
inline constexpr uint32_t kBpm = 12;    // a tick lasts 2.5 / bpm seconds
inline constexpr uint32_t kRestart = 14;
inline constexpr uint32_t kOrderCount = 16;
inline constexpr uint32_t kPatternCount = 18;
inline constexpr uint32_t kInstrumentCount = 20;
inline constexpr uint32_t kSampleCount = 22;
// The mix's level: 768 leaves a full-scale sample at full volume where the XM player
// leaves it in a mono mix of its two sides; the packer raises it to fill 8 bits.
inline constexpr uint32_t kLevel = 24;
inline constexpr uint32_t kOrders = 28;       // u32: order count bytes, pattern numbers
inline constexpr uint32_t kPatterns = 32;     // u32: pattern count x kPatternBytes
inline constexpr uint32_t kInstruments = 36;  // u32: instrument count x kInstrumentBytes
inline constexpr uint32_t kSamples = 40;      // u32: sample count x kSampleBytes
inline constexpr uint32_t kPitches = 44;      // u32: kPitchSteps x u32
inline constexpr uint32_t kHeaderBytes = 48;
}  // namespace song

// A pattern: where its cells lie, and its rows. A cell is kCellBytes: note (1 to 96,
// 97 the release, 0 none), instrument (from 1; 0 none), volume column, effect,
// parameter; rows after rows, the channels in each.
namespace pattern {
inline constexpr uint32_t kCells = 0;  // u32
inline constexpr uint32_t kRows = 4;   // u16
inline constexpr uint32_t kBytes = 8;
}  // namespace pattern
inline constexpr uint32_t kCellBytes = 5;

// An instrument: the sample of each note, the volume envelope, the fadeout and the
// vibrato.
namespace instrument {
inline constexpr uint32_t kSampleOfNote = 0;   // 96 x u8: a sample number, FFh none
inline constexpr uint32_t kPointCount = 96;    // u8, 0: no envelope
inline constexpr uint32_t kSustain = 97;       // u8 point, FFh none
inline constexpr uint32_t kLoopStart = 98;     // u8 point, FFh no loop
inline constexpr uint32_t kLoopEnd = 99;       // u8 point
inline constexpr uint32_t kFadeout = 100;      // u16, of 32,768 a tick after the release
inline constexpr uint32_t kVibratoType = 102;  // u8: 0 sine, 1 square, 2 ramp down, 3 up
inline constexpr uint32_t kVibratoSweep = 103;
inline constexpr uint32_t kVibratoDepth = 104;
inline constexpr uint32_t kVibratoRate = 105;
inline constexpr uint32_t kPoints = 106;  // kMaxPoints x (u16 tick, u8 level 0-64, u8 0)
inline constexpr uint32_t kBytes = 156;
}  // namespace instrument
inline constexpr uint8_t kMaxPoints = 12;
inline constexpr uint8_t kNoPoint = 0xFF;

// A sample: signed 8-bit, at a paragraph's start.
namespace sample {
inline constexpr uint32_t kData = 0;           // u32, a multiple of 16
inline constexpr uint32_t kLength = 4;         // u16, at most kMaxSampleLength
inline constexpr uint32_t kLoopStart = 6;      // u16
inline constexpr uint32_t kLoopEnd = 8;        // u16; a loop plays from its start up to here
inline constexpr uint32_t kLooped = 10;        // u8: 1 forward loop, 0 none
inline constexpr uint32_t kVolume = 11;        // u8, 0 to 64
inline constexpr uint32_t kFinetune = 12;      // i8, 1/128 semitone
inline constexpr uint32_t kRelativeNote = 13;  // i8
inline constexpr uint32_t kBytes = 16;
}  // namespace sample
inline constexpr uint16_t kMaxSampleLength = 65000;

// The frequency table: entry r is 8,363 x 2^(r / 768) x 256, the frequency in 1/256 Hz
// of linear period 4,608 - r; every 768 periods lower is an octave up.
inline constexpr uint32_t kPitchSteps = 768;

// What the player holds in its own memory.
inline constexpr uint16_t kMaxChannels = 16;
inline constexpr uint16_t kMaxOrders = 64;
inline constexpr uint16_t kMaxInstruments = 32;
inline constexpr uint16_t kMaxRows = 256;

}  // namespace retrace::mixer
