#include "pc/bios.h"

#include <algorithm>

#include "pc/bios_keys.h"
#include "pc/keyboard.h"
#include "pc/pic.h"
#include "pc/vga/palettes.h"

namespace retrace::pc::bios {

namespace {

constexpr uint32_t kDataArea = 0x400;
constexpr uint32_t kGraphicsMemory = 0xA0000;
constexpr uint32_t kGraphicsMemoryBytes = 0x10000;
constexpr uint32_t kTextMemory = 0xB8000;
constexpr uint32_t kTextPageAreaWords = 0x4000;  // 32 KiB
constexpr uint16_t kBlankCell = 0x0720;
constexpr uint8_t kKeepVideoMemory = 0x80;  // mode number bit 7
constexpr uint32_t kTicksPerDay = 0x1800B0;

// 0018h: keys held.
constexpr uint8_t kLeftCtrlHeld = 0x01;
constexpr uint8_t kLeftAltHeld = 0x02;
constexpr uint8_t kScrollLockHeld = 0x10;
constexpr uint8_t kNumLockHeld = 0x20;
constexpr uint8_t kCapsLockHeld = 0x40;
constexpr uint8_t kInsertHeld = 0x80;
// 0096h.
constexpr uint8_t kLastE1 = 0x01;
constexpr uint8_t kLastE0 = 0x02;
constexpr uint8_t kRightCtrlHeld = 0x04;
constexpr uint8_t kRightAltHeld = 0x08;

constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kRightShift = 0x36;
constexpr uint8_t kCtrl = 0x1D;
constexpr uint8_t kAlt = 0x38;
constexpr uint8_t kCapsLock = 0x3A;
constexpr uint8_t kNumLock = 0x45;
constexpr uint8_t kScrollLock = 0x46;
constexpr uint8_t kInsert = 0x52;

uint8_t data8(const ConventionalMemory& memory, uint16_t offset) {
    return memory.bytes()[kDataArea + offset];
}
void set_data8(ConventionalMemory& memory, uint16_t offset, uint8_t value) {
    memory.bytes()[kDataArea + offset] = value;
}
void set_data16(ConventionalMemory& memory, uint16_t offset, uint16_t value) {
    memory.poke16(kDataSegment, offset, value);
}

void set_vector(ConventionalMemory& memory, uint8_t number, FarPtr to) {
    memory.poke16(0, static_cast<uint16_t>(number * 4), to.offset);
    memory.poke16(0, static_cast<uint16_t>(number * 4 + 2), to.segment);
}

void set_cursor(ConventionalMemory& memory, Vga& vga, uint8_t row, uint8_t column) {
    set_data8(memory, kCursorPositions, column);
    set_data8(memory, kCursorPositions + 1, row);
    vga.crtc().set_cursor_location(static_cast<uint16_t>(row * kTextColumns + column));
}

void scroll_up(ConventionalMemory& memory) {
    constexpr uint16_t kRowBytes = kTextColumns * 2;
    memory.copy(0xB800, 0, 0xB800, kRowBytes, kRowBytes * (kTextRows - 1));
    memory.fill16(0xB800, kRowBytes * (kTextRows - 1), kBlankCell, kTextColumns);
}

// A byte of the keyboard for the translation: keeps shift and lock state, and gives the
// key word to buffer for a make code that has one.
std::optional<uint16_t> key_word_for(Pc& pc, uint8_t code) {
    uint8_t status3 = pc.peek8(kDataSegment, kKeyboardStatus3);
    if (code == kExtendedPrefix) {
        pc.poke8(kDataSegment, kKeyboardStatus3, status3 | kLastE0);
        return std::nullopt;
    }
    if (code == 0xE1) {  // Pause: its bytes are swallowed up to the break of 45h
        pc.poke8(kDataSegment, kKeyboardStatus3, status3 | kLastE1);
        return std::nullopt;
    }
    const bool extended = (status3 & kLastE0) != 0;
    status3 &= static_cast<uint8_t>(~kLastE0);
    if (status3 & kLastE1) {
        if (code == (kNumLock | kBreakBit)) status3 &= static_cast<uint8_t>(~kLastE1);
        pc.poke8(kDataSegment, kKeyboardStatus3, status3);
        return std::nullopt;
    }
    const bool released = (code & kBreakBit) != 0;
    const uint8_t make = code & 0x7F;
    uint8_t flags = pc.peek8(kDataSegment, kShiftFlags);
    uint8_t held = pc.peek8(kDataSegment, kKeysHeld);
    const auto set = [released](uint8_t& bits, uint8_t bit) {
        bits = released ? static_cast<uint8_t>(bits & ~bit) : static_cast<uint8_t>(bits | bit);
    };
    // A lock key toggles on its first make, not on typematic repeats.
    const auto toggle = [&](uint8_t flag, uint8_t held_bit) {
        if (!released && !(held & held_bit)) flags ^= flag;
        set(held, held_bit);
    };
    std::optional<uint16_t> key;
    if ((make == kLeftShift || make == kRightShift) && !extended) {
        set(flags, make == kLeftShift ? kLeftShiftDown : kRightShiftDown);
    } else if (make == kLeftShift || make == kRightShift) {
        // E0h 2Ah and E0h 36h: the fake shifts around the grey keys; nothing to do.
    } else if (make == kCtrl) {
        if (extended) {
            set(status3, kRightCtrlHeld);
        } else {
            set(held, kLeftCtrlHeld);
        }
        const bool down = (held & kLeftCtrlHeld) || (status3 & kRightCtrlHeld);
        flags = down ? (flags | kCtrlDown) : static_cast<uint8_t>(flags & ~kCtrlDown);
    } else if (make == kAlt) {
        if (extended) {
            set(status3, kRightAltHeld);
        } else {
            set(held, kLeftAltHeld);
        }
        const bool down = (held & kLeftAltHeld) || (status3 & kRightAltHeld);
        flags = down ? (flags | kAltDown) : static_cast<uint8_t>(flags & ~kAltDown);
    } else if (make == kCapsLock && !extended) {
        toggle(kCapsLockOn, kCapsLockHeld);
    } else if (make == kNumLock && !extended) {
        toggle(kNumLockOn, kNumLockHeld);
    } else if (make == kScrollLock && !extended) {
        toggle(kScrollLockOn, kScrollLockHeld);
    } else if (!released) {
        key = bios_key_word(make, extended, flags);
        // Ins is 52h when it gives no character (the keypad 0 gives '0').
        if (make == kInsert && key && (*key & 0xFF) == 0) toggle(kInsertOn, kInsertHeld);
    } else if (make == kInsert) {
        held &= static_cast<uint8_t>(~kInsertHeld);
    }
    pc.poke8(kDataSegment, kShiftFlags, flags);
    pc.poke8(kDataSegment, kKeysHeld, held);
    pc.poke8(kDataSegment, kKeyboardStatus3, status3);
    return key;
}

// Appends a key word to the ring; a full buffer drops it, as the BIOS does (with a beep).
void buffer_key(Pc& pc, uint16_t key) {
    const uint16_t tail = pc.peek16(kDataSegment, kKeyBufferTail);
    uint16_t next = static_cast<uint16_t>(tail + 2);
    if (next == pc.peek16(kDataSegment, kBufferEnd)) next = pc.peek16(kDataSegment, kBufferStart);
    if (next == pc.peek16(kDataSegment, kKeyBufferHead)) return;
    pc.poke16(kDataSegment, tail, key);
    pc.poke16(kDataSegment, kKeyBufferTail, next);
}

}  // namespace

void power_on(ConventionalMemory& memory) {
    set_data16(memory, 0x0010, 0x0021);  // equipment: a diskette drive, 80 x 25 colour
    set_data16(memory, 0x0013, 640);     // KiB of conventional memory
    set_data16(memory, kKeyBufferHead, kKeyBuffer);
    set_data16(memory, kKeyBufferTail, kKeyBuffer);
    set_data16(memory, kBufferStart, kKeyBuffer);
    set_data16(memory, kBufferEnd, kKeyBufferEnd);
    set_vector(memory, 0x08, kTimerHandler);
    set_vector(memory, 0x09, kKeyboardHandler);
}

void keyboard_interrupt(Pc& pc) {
    const uint8_t code = pc.in(kKeyboardData);
    if (const auto key = key_word_for(pc, code)) buffer_key(pc, *key);
    const uint8_t port_b = pc.in(kSystemControlB);
    pc.out(kSystemControlB, port_b | kKeyboardAcknowledge);
    pc.out(kSystemControlB, port_b);
    pc.out(kPicCommand, kNonSpecificEoi);
}

void timer_interrupt(Pc& pc) {
    uint32_t ticks = pc.peek16(kDataSegment, kTimerTicks) |
                     uint32_t{pc.peek16(kDataSegment, kTimerTicks + 2)} << 16;
    if (++ticks >= kTicksPerDay) {
        ticks = 0;
        pc.poke8(kDataSegment, kMidnightPassed, 1);
    }
    pc.poke16(kDataSegment, kTimerTicks, static_cast<uint16_t>(ticks));
    pc.poke16(kDataSegment, kTimerTicks + 2, static_cast<uint16_t>(ticks >> 16));
    pc.out(kPicCommand, kNonSpecificEoi);
}

void set_video_mode(ConventionalMemory& memory, Vga& vga, uint8_t mode, Time now,
                    double refresh_hz) {
    const bool keep_memory = (mode & kKeepVideoMemory) != 0;
    const uint8_t number = mode & 0x7F;
    const bool graphics = number == 0x13;
    vga.reset(number, now, refresh_period(number, refresh_hz));
    vga.dac().write(kDacPixelMask, 0xFF);
    const auto bytes = memory.bytes();
    if (graphics) {
        if (!keep_memory) std::fill_n(bytes.begin() + kGraphicsMemory, kGraphicsMemoryBytes, 0);
        vga.dac().load(0, default_graphics_palette());
    } else {
        if (!keep_memory) {
            for (uint32_t word = 0; word < kTextPageAreaWords; ++word) {
                bytes[kTextMemory + 2 * word] = static_cast<uint8_t>(kBlankCell);
                bytes[kTextMemory + 2 * word + 1] = static_cast<uint8_t>(kBlankCell >> 8);
            }
        }
        // The 64 EGA-compatible colours; entries 40h-FFh keep what they held.
        vga.dac().load(0, text_mode_palette());
    }
    set_data8(memory, kVideoMode, number);
    set_data16(memory, kColumns, graphics ? 40 : kTextColumns);
    set_data16(memory, kPageSize, graphics ? 0xFA00 : 0x1000);
    set_data16(memory, kPageStart, 0);
    for (uint16_t page = 0; page < 8; ++page) set_data16(memory, kCursorPositions + 2 * page, 0);
    // The CGA-style cursor shape the BIOS records for text modes (lines 6-7 of 8); the
    // CRTC gets the 16-line equivalent, 0Dh-0Eh, from the mode's register values.
    set_data16(memory, kCursorShape, graphics ? 0x0000 : 0x0607);
    set_data8(memory, kActivePage, 0);
    set_data16(memory, kCrtcPort, 0x03D4);
    set_data8(memory, kRowsMinusOne, kTextRows - 1);
    set_data16(memory, kCharacterHeight, graphics ? 8 : 16);
    set_cursor(memory, vga, 0, 0);
}

uint8_t cursor_column(const ConventionalMemory& memory) { return data8(memory, kCursorPositions); }
uint8_t cursor_row(const ConventionalMemory& memory) { return data8(memory, kCursorPositions + 1); }

void write_teletype(ConventionalMemory& memory, Vga& vga, uint8_t character) {
    const bool text = vga.mode() != 0x13;
    uint8_t column = cursor_column(memory);
    uint8_t row = cursor_row(memory);
    switch (character) {
        case 0x07: return;  // the bell sounds; nothing is drawn
        case 0x08:
            if (column > 0) --column;
            break;
        case 0x0A: ++row; break;
        case 0x0D: column = 0; break;
        default:
            if (text && row < kTextRows && column < kTextColumns) {
                memory.poke8(0xB800, static_cast<uint16_t>((row * kTextColumns + column) * 2),
                             character);
            }
            if (++column >= kTextColumns) {
                column = 0;
                ++row;
            }
            break;
    }
    if (row >= kTextRows) {
        if (text) scroll_up(memory);
        row = kTextRows - 1;
    }
    set_cursor(memory, vga, row, column);
}

std::optional<uint16_t> take_key(ConventionalMemory& memory) {
    const uint16_t head = memory.peek16(kDataSegment, kKeyBufferHead);
    if (head == memory.peek16(kDataSegment, kKeyBufferTail)) return std::nullopt;
    const uint16_t key = memory.peek16(kDataSegment, head);
    uint16_t next = static_cast<uint16_t>(head + 2);
    if (next == memory.peek16(kDataSegment, kBufferEnd))
        next = memory.peek16(kDataSegment, kBufferStart);
    set_data16(memory, kKeyBufferHead, next);
    return key;
}

}  // namespace retrace::pc::bios
