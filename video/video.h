// The display operations: mode changes through the BIOS, the retrace wait and palette
// upload through the VGA's ports, the CRTC's Preset Row Scan.
#pragma once

#include <cstdint>

#include "model/segments.h"
#include "platform/pc.h"

namespace retrace {

inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;
inline constexpr uint16_t kCrtcIndex = 0x3D4;
inline constexpr uint16_t kCrtcData = 0x3D5;
inline constexpr uint8_t kCrtcPresetRowScan = 0x08;
inline constexpr uint16_t kInputStatus1 = 0x3DA;
inline constexpr uint8_t kVerticalRetrace = 0x08;  // Input Status 1 bit 3

// Screen memories.
inline constexpr uint16_t kTextSegment = 0xB800;
inline constexpr uint8_t kModeGraphics = 0x13;  // 320 x 200, 256 colours
inline constexpr uint8_t kModeText = 0x03;      // 80 x 25 colour text

void set_video_mode(Pc& pc, uint8_t mode);

// Waits for the start of the next vertical retrace with interrupts held off, then
// loads all 256 entries of CurrentPalette into the DAC.
void frame_sync(Pc& pc, const Segments& segments);
// Returns at the end of the vertical retrace in progress, or of the next one.
void wait_retrace_end(Pc& pc);
void set_preset_row_scan(Pc& pc, uint8_t value);

}  // namespace retrace
