// The real PC under DOS as the intro reaches it: ports through IN and OUT, the
// interrupt flag through CLI and STI, memory at segment:offset through FS and ES, the
// BIOS and DOS through their interrupts, the sound driver through a far call. Built
// for 16-bit real mode on a 386 or later; it loads segment registers only, so it runs
// the same in V86 mode under a memory manager.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace retrace::dos {

// The program's segments, as the start-up stub found them.
struct ProgramSegments {
    uint16_t psp = 0;
    uint16_t program = 0;  // code, data, bss and stack: CS = DS = ES = SS
    uint16_t image = 0;
};

// How a sound driver in memory is told: these bytes at offset 0 of its segment, before
// the word the intro writes at 000Ch and the entry at 000Fh. Without them, nothing is
// called. RETRACE.EXE ships its own driver's entry there (sound_driver_place.asm), and
// RETRACET.EXE the same with a log of the calls.
inline constexpr uint8_t kDriverSignature[8] = {'S', 'N', 'D', 'D', 'R', 'I', 'V', 'E'};
// The driver's place lies at the load segment, this many paragraphs below the image
// (DRIVER_PARAGRAPHS in exe_layout.inc).
inline constexpr uint16_t kDriverPlaceParagraphs = 0x102;
// The packed song the driver plays lies right above the image (SONG_PARAGRAPH).
inline constexpr uint16_t kImageParagraphs = 108944 / 16;

class RealPc : public Pc {
public:
    explicit RealPc(const ProgramSegments& segments);

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    void outs(uint16_t port, uint16_t segment, uint16_t offset, uint16_t count) override;
    void cli() override;
    void sti() override;

    uint16_t peek16(uint16_t segment, uint16_t offset) override;
    void poke16(uint16_t segment, uint16_t offset, uint16_t value) override;
    void copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment, uint16_t from_offset,
              uint16_t count) override;
    void fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) override;
    void fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) override;

    uint16_t image_segment() override;
    // The far address of one of the interrupt entries of interrupt_entries.asm, bound
    // to this handler and this machine on first use.
    FarPtr handler_address(InterruptHandler handler) override;

    void bios_set_video_mode(uint8_t mode) override;
    void bios_wait(uint32_t microseconds) override;
    void dos_print(uint16_t segment, uint16_t offset) override;
    uint8_t dos_read_key() override;
    void dos_exit(uint8_t return_code) override;

    // Calls the driver only when its signature is in place.
    void far_call(FarPtr entry, Registers& registers) override;

    void checkpoint(Checkpoint what, uint8_t value) override;

    const ProgramSegments& segments() const { return segments_; }

protected:
    // Every byte goes through a segment register: the bytes are never offered as flat
    // memory.
    uint8_t read8(uint16_t segment, uint16_t offset) override;
    void write8(uint16_t segment, uint16_t offset, uint8_t value) override;

private:
    bool driver_present(uint16_t segment);

    ProgramSegments segments_;
};

}  // namespace retrace::dos
