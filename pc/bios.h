// The BIOS: its data area at 0040:0000, its keyboard and timer interrupt handlers, and
// the services the machine offers through them (INT 10h mode set and teletype output,
// INT 16h key reading).
//
// BIOS data area, segment 0040h, as used here:
//   0017h shift flags, 0018h keys held (bit 0 left Ctrl, 1 left Alt, 4-7 Scroll, Num,
//   Caps, Insert), 001Ah/001Ch keyboard buffer head and tail (offsets in segment 0040h),
//   001Eh-003Dh the buffer ring of 16 key words, 0049h video mode, 004Ah columns,
//   004Ch page size, 004Eh page start, 0050h cursor column and row of page 0 (eight
//   pages), 0060h cursor shape (end, start), 0062h active page, 0063h CRTC port,
//   006Ch timer ticks since midnight, 0070h midnight passed, 0080h/0082h buffer start
//   and end, 0084h rows - 1, 0085h character height, 0096h bit 1 last code was E0h,
//   bit 0 last was E1h, bit 2 right Ctrl, bit 3 right Alt.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/memory.h"
#include "pc/time/clock.h"
#include "pc/vga/vga.h"
#include "platform/pc.h"

namespace retrace::pc::bios {

inline constexpr uint16_t kDataSegment = 0x0040;
inline constexpr uint16_t kShiftFlags = 0x0017;
inline constexpr uint16_t kKeysHeld = 0x0018;
inline constexpr uint16_t kKeyBufferHead = 0x001A;
inline constexpr uint16_t kKeyBufferTail = 0x001C;
inline constexpr uint16_t kKeyBuffer = 0x001E;
inline constexpr uint16_t kKeyBufferEnd = 0x003E;
inline constexpr uint16_t kVideoMode = 0x0049;
inline constexpr uint16_t kColumns = 0x004A;
inline constexpr uint16_t kPageSize = 0x004C;
inline constexpr uint16_t kPageStart = 0x004E;
inline constexpr uint16_t kCursorPositions = 0x0050;
inline constexpr uint16_t kCursorShape = 0x0060;
inline constexpr uint16_t kActivePage = 0x0062;
inline constexpr uint16_t kCrtcPort = 0x0063;
inline constexpr uint16_t kTimerTicks = 0x006C;
inline constexpr uint16_t kMidnightPassed = 0x0070;
inline constexpr uint16_t kBufferStart = 0x0080;
inline constexpr uint16_t kBufferEnd = 0x0082;
inline constexpr uint16_t kRowsMinusOne = 0x0084;
inline constexpr uint16_t kCharacterHeight = 0x0085;
inline constexpr uint16_t kKeyboardStatus3 = 0x0096;

// Where the BIOS's own handlers lie in ROM.
inline constexpr FarPtr kKeyboardHandler{0xE987, 0xF000};
inline constexpr FarPtr kTimerHandler{0xFEA5, 0xF000};

inline constexpr uint8_t kTextColumns = 80;
inline constexpr uint8_t kTextRows = 25;
inline constexpr uint8_t kBlankAttribute = 0x07;

// The data area and vectors 08h and 09h as the power-on self test leaves them.
void power_on(ConventionalMemory& memory);

// INT 09h: takes the byte from port 60h, keeps the shift state, puts the key word of a
// make code into the buffer, acknowledges the keyboard (port 61h bit 7) and ends the
// interrupt at the PIC. Runs through the Pc operations like any handler.
void keyboard_interrupt(Pc& pc);
// INT 08h: counts the tick since midnight and ends the interrupt. (The user tick,
// INT 1Ch, is not called.)
void timer_interrupt(Pc& pc);

// INT 10h function 00h for modes 03h and 13h; bit 7 of mode keeps the video memory.
// Loads the mode's registers and DAC colours, restarts the beam at `now`, homes the
// cursor and fills the data area.
void set_video_mode(ConventionalMemory& memory, Vga& vga, uint8_t mode, Time now,
                    double refresh_hz);

// INT 10h function 0Eh on page 0: bell (07h) not drawn, backspace (08h), line feed
// (0Ah, scrolling at the bottom), carriage return (0Dh); other characters are written
// into the cell, which keeps its attribute, and the cursor moves on, wrapping at the
// end of the line. In mode 13h the cursor moves but no glyph is drawn.
void write_teletype(ConventionalMemory& memory, Vga& vga, uint8_t character);

uint8_t cursor_column(const ConventionalMemory& memory);
uint8_t cursor_row(const ConventionalMemory& memory);

// INT 16h function 00h without its wait: the next key word of the buffer, if any.
std::optional<uint16_t> take_key(ConventionalMemory& memory);

}  // namespace retrace::pc::bios
