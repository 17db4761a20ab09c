// The test build's machine: the real PC, keeping a record of the run that the tests
// compare with the emulated PC's. In the program's own folder it writes
//   TRACE.TXT   one line a pass: number, snapshot, steps, flags, CRC-32 of the
//               framebuffer and of the DAC as read back through 3C7h/3C9h
//   HOLD.BIN    text memory, 4,000 bytes, as the exit hold begins
//   EXIT.BIN    text memory as the program ends
//   DRIVER.BIN  the sound driver's place, 4,128 bytes, as the program ends: the
//               driver's entry with its log of the calls (call_log.inc)
//   TIMING.TXT  one line a pass, in PIT input clocks counted by channel 2: the pass's
//               own work, from its start to the end of its last step (the sound
//               driver's poll), which tells how many refreshes the frame would last
//               without this record's work between passes; the poll's own length (0
//               without one), and the samples it mixed
//   RESULT.TXT  the return code; the BIOS keyboard buffer at the end; vectors 08h and
//               09h, and those of the sound card's lines (0Ah, 0Dh, 0Fh) with the masks
//               of both interrupt controllers, at the start, after the first pass and
//               at the end; TimerReload;
//               real or V86 mode; the driver's, the image's and the program's
//               segments; how many values the intro wrote to the Preset Row Scan (CRTC
//               register 08h) and the first 512 of them; the bytes port 60h showed
//               during the run; and last a line "end": the record is complete once
//               it is there, as this file is written after all the others
// It adds work between passes and at the end, and a look at what port 60h gives and
// what goes to the CRTC; the intro's own calls reach the machine as in the release
// build.
#pragma once

#include <cstdint>

#include "dos/dos_file.h"
#include "dos/program_folder.h"
#include "dos/real_pc.h"

namespace retrace::dos {

class RecordingPc final : public RealPc {
public:
    explicit RecordingPc(const ProgramSegments& segments);

    // Keeps each new byte of the keyboard controller's data port as it is read.
    uint8_t in(uint16_t port) override;
    // Keeps each value written to the Preset Row Scan.
    void out(uint16_t port, uint8_t value) override;
    void checkpoint(Checkpoint what, uint8_t value) override;
    // Writes the rest of the record, then ends the program.
    void dos_exit(uint8_t return_code) override;
    // Times the sound driver's poll.
    void far_call(FarPtr entry, Registers& registers) override;

private:
    static constexpr uint16_t kTextBytes = 4000;
    static constexpr uint16_t kTraceBufferBytes = 2048;
    static constexpr uint16_t kLineBytes = 64;
    static constexpr uint16_t kChunkBytes = 1000;
    static constexpr uint16_t kPaletteBytes = 768;
    static constexpr uint16_t kKeyBytesKept = 64;
    static constexpr uint16_t kPresetRowScansKept = 512;

    void end_pass(uint8_t flags);
    uint32_t framebuffer_crc();
    uint32_t dac_crc();
    void append_trace(const char* line, uint16_t length);
    void flush_trace();
    bool create(DosFile& file, const char* name);
    uint16_t driver_segment() const;
    void write_result(uint8_t return_code);
    void write_byte_lines(DosFile& file, const char* key, const uint8_t* bytes, uint16_t count);
    void write_timing();
    // Channel 2's count, going down by one every input clock.
    uint16_t clock();

    // What the sound card may change: vectors 0Ah, 0Dh and 0Fh, then the two masks.
    struct LineState {
        FarPtr vectors[3];
        uint8_t masks[2];
    };
    LineState line_state();
    static constexpr uint16_t kTimedPasses = 1350;

    char folder_[kPathBytes];
    DosFile trace_;
    char trace_buffer_[kTraceBufferBytes];
    uint16_t trace_used_ = 0;

    uint16_t pass_ = 0;
    uint8_t snapshot_ = 0;
    char steps_[8];
    uint8_t step_count_ = 0;

    uint8_t text_at_hold_[kTextBytes];
    bool hold_seen_ = false;
    FarPtr timer_vector_at_start_;
    FarPtr keyboard_vector_at_start_;
    FarPtr timer_vector_in_pass_1_;
    FarPtr keyboard_vector_in_pass_1_;
    uint8_t chunk_[kChunkBytes];
    uint8_t key_bytes_[kKeyBytesKept];
    uint16_t key_byte_count_ = 0;
    uint8_t crtc_index_ = 0;
    uint8_t preset_row_scans_[kPresetRowScansKept];
    uint16_t preset_row_scan_count_ = 0;  // all writes, also those past the ones kept

    LineState lines_at_start_;
    LineState lines_in_pass_1_;
    uint8_t system_control_at_start_ = 0;
    uint16_t pass_began_ = 0;
    uint16_t poll_ended_ = 0;
    uint16_t poll_clocks_ = 0;
    bool polled_ = false;
    uint16_t timed_passes_ = 0;
    uint16_t work_clocks_[kTimedPasses];
    uint16_t poll_lengths_[kTimedPasses];
    uint16_t poll_samples_[kTimedPasses];
};

}  // namespace retrace::dos
