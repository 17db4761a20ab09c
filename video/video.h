// Video, keyboard and DOS operations: the intro's whole contact with the display, the
// keyboard controller and DOS, through the ports, vectors and services of a PC.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "runner/intro.h"

namespace retrace {

// VGA.
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;
inline constexpr uint16_t kCrtcIndex = 0x3D4;
inline constexpr uint16_t kCrtcData = 0x3D5;
inline constexpr uint8_t kCrtcPresetRowScan = 0x08;
inline constexpr uint16_t kInputStatus1 = 0x3DA;
inline constexpr uint8_t kVerticalRetrace = 0x08;  // Input Status 1 bit 3

// Keyboard controller and interrupt controller.
inline constexpr uint16_t kKeyboardData = 0x60;
inline constexpr uint16_t kSystemControlB = 0x61;
inline constexpr uint8_t kKeyboardAcknowledge = 0x80;  // port 61h bit 7
inline constexpr uint16_t kPicCommand = 0x20;
inline constexpr uint8_t kEndOfInterrupt = 0x20;  // non-specific EOI
inline constexpr uint8_t kKeyboardVector = 0x09;
inline constexpr uint8_t kSpaceMake = 0x39;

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

void install_key_discard_isr(Pc& pc, const Segments& segments);
void restore_key_discard_isr(Pc& pc, const Segments& segments);
// Interrupt 09h while the intro runs: every key is read and thrown away.
void key_discard_isr(Pc& pc);
uint8_t read_keyboard_port(Pc& pc);
// Space as the keyboard's last byte sets FADE_OUT and clears SPACE_POLL.
void space_poll(Pc& pc, const Segments& segments);

void console_print(Pc& pc, uint16_t segment, uint16_t offset);
uint8_t console_read_key(Pc& pc);
void exit_to_dos(Pc& pc, uint8_t return_code);

}  // namespace retrace
