// The intro image: one block of 108,944 bytes that carries the configuration, the
// effects' stored state and every asset. Offsets count bytes from its first byte;
// 16-bit values are stored low byte first. docs/image-format.md draws the same map.
//
// The folder, the image's data model shared by the intro, the hosts and the image
// tool: image_layout.h, these offsets; flags.h, the EffectFlags and ExitOptions bits;
// segments.h, the reference words resolved; dac_level.h, six-bit levels beside 8-bit ones.
#pragma once

#include <cstdint>

namespace retrace::layout {

inline constexpr uint32_t kSize = 0x1A990;  // 108,944 bytes

// Runner area, 0000h to 0806h. Its first 256 bytes double as the star streaks' rows.
inline constexpr uint16_t kRunnerBytes = 0x0000;  // 65 bytes before SoundIrq
inline constexpr uint16_t kRunnerBytesSize = 65;
inline constexpr uint16_t kSoundIrq = 0x0041;
inline constexpr uint16_t kMenuText = 0x0042;  // 199 bytes, ending in "$"
inline constexpr uint16_t kMenuTextSize = 199;
inline constexpr uint16_t kRowSourceSize = 256;

// Reference words: paragraphs counted from the image's first byte.
inline constexpr uint16_t kPictureSegment = 0x0110;
inline constexpr uint16_t kFontSegment = 0x0112;
inline constexpr uint16_t kSoundDriverSegment = 0x0114;
inline constexpr uint16_t kSoundDriverArgument = 0x0116;

// Effect state records, each field at its own offset.
inline constexpr uint16_t kRevealState = 0x0120;
inline constexpr uint16_t kRevealDivider = kRevealState + 0;        // 8 bits
inline constexpr uint16_t kRevealSourceOffset = kRevealState + 1;   // 16 bits
inline constexpr uint16_t kRevealRowsRemaining = kRevealState + 3;  // 8 bits

inline constexpr uint16_t kScrollerState = 0x0128;
inline constexpr uint16_t kScrollerFrameCounter = kScrollerState + 0;  // 8 bits
inline constexpr uint16_t kScrollerGlyphOffset = kScrollerState + 1;   // 16 bits
inline constexpr uint16_t kScrollerTextPosition = kScrollerState + 3;  // 16 bits

inline constexpr uint16_t kFadeInState = 0x0130;
inline constexpr uint16_t kFadeOutState = 0x0134;
inline constexpr uint16_t kFadeDivider = 0;    // 8 bits, from the fade's state
inline constexpr uint16_t kFadeStepCount = 1;  // 8 bits, from the fade's state

inline constexpr uint16_t kStarSpawnState = 0x0140;
inline constexpr uint16_t kStarRowSource = kStarSpawnState + 0;       // 16 bits
inline constexpr uint16_t kStarSpawnAllowed = kStarSpawnState + 2;    // 8 bits
inline constexpr uint16_t kStarSpawnCountdown = kStarSpawnState + 3;  // 8 bits
inline constexpr uint16_t kStarNextSpeed = kStarSpawnState + 4;       // 8 bits

inline constexpr uint16_t kStarSlots = 0x0150;  // 32 slots: Position (16 bits), Speed (8 bits)
inline constexpr uint16_t kStarSlotCount = 32;
inline constexpr uint16_t kStarSlotSize = 3;
inline constexpr uint16_t kStarSlotPosition = 0;
inline constexpr uint16_t kStarSlotSpeed = 2;

inline constexpr uint16_t kCycleTable = 0x01C0;  // up to 16 entries of 4 bytes, then FFFFh
inline constexpr uint16_t kCycleTableSize = 68;
inline constexpr uint16_t kCycleEntrySize = 4;
inline constexpr uint16_t kCycleEndMark = 0xFFFF;
inline constexpr uint16_t CYCLE_DOWN = 0x8000;  // in an entry's count word

// Runner and timer state.
inline constexpr uint16_t kSavedKeyboardVector = 0x0210;  // offset word, segment word
inline constexpr uint16_t kTimerReload = 0x0214;
inline constexpr uint16_t kSavedTimerVector = 0x0216;

inline constexpr uint16_t kEffectFlags = 0x024A;
inline constexpr uint16_t kExitOptions = 0x024B;
inline constexpr uint16_t kRunnerAreaEnd = 0x0807;  // first byte after the runner area

// Palettes: 256 entries of red, green, blue, levels 0 to 63.
inline constexpr uint16_t kCurrentPalette = 0x0807;
inline constexpr uint16_t kTargetPalette = 0x0B07;
inline constexpr uint16_t kPaletteSize = 768;

// Assets.
inline constexpr uint16_t kExitScreen = 0x0E07;  // 80 x 25 cells of character, attribute
inline constexpr uint16_t kExitScreenSize = 4000;
inline constexpr uint16_t kScrollText = 0x1DA8;  // 220 glyph indices
inline constexpr uint16_t kScrollTextLength = 220;
inline constexpr uint16_t kScrollTextEndMark = 0x1E84;  // FFh
inline constexpr uint8_t kEndMark = 0xFF;
inline constexpr uint32_t kScrollFont = 0x1E90;  // 40 glyphs of 928 bytes
inline constexpr uint32_t kScrollFontSize = 37120;
inline constexpr uint32_t kPicture = 0xAF90;  // 320 x 200 pixels
inline constexpr uint32_t kPictureSize = 64000;

// Stored values of the reference words.
inline constexpr uint16_t kStoredPictureSegment = 0x0AF9;
inline constexpr uint16_t kStoredFontSegment = 0x01E9;
inline constexpr uint16_t kStoredSoundDriverSegment = 0xFEFE;
inline constexpr uint16_t kStoredSoundDriverArgument = 0xFFFF;

// Stored configuration.
inline constexpr uint8_t kStoredEffectFlags = 0xBA;
inline constexpr uint8_t kStoredExitOptions = 0x03;

static_assert(kScrollFont + kScrollFontSize == kPicture);
static_assert(kPicture + kPictureSize == kSize);
static_assert(kMenuText + kMenuTextSize == 0x0109);
static_assert(kTargetPalette + kPaletteSize == kExitScreen);
static_assert(kExitScreen + kExitScreenSize == 0x1DA7);
static_assert(kScrollText + kScrollTextLength == kScrollTextEndMark);
static_assert(kCycleTable + kCycleTableSize <= kSavedKeyboardVector);
static_assert(kStarSlots + kStarSlotCount * kStarSlotSize <= kCycleTable);

}  // namespace retrace::layout
