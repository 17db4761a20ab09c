#include "dos/recording_pc.h"

#include "dos/crc32.h"
#include "dos/interrupt_vectors.h"
#include "dos/services.h"
#include "dos/sound_driver.h"
#include "model/image_layout.h"

namespace retrace::dos {

namespace {

constexpr uint16_t kFramebufferSegment = 0xA000;
constexpr uint16_t kFramebufferBytes = 64000;
constexpr uint16_t kTextSegment = 0xB800;
constexpr uint16_t kKeyboardData = 0x60;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint8_t kCrtcPresetRowScan = 0x08;
constexpr uint16_t kDriverPlaceBytes = kDriverPlaceParagraphs * 16;
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint8_t kTimerVector = 0x08;
constexpr uint8_t kKeyboardVector = 0x09;
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kKeyboardBufferHead = 0x001A;
constexpr uint16_t kKeyboardBufferTail = 0x001C;
constexpr uint8_t kCardVectors[3] = {0x0A, 0x0D, 0x0F};
constexpr uint16_t kMasterMask = 0x21;
constexpr uint16_t kSlaveMask = 0xA1;
// PIT channel 2, gated on through port 61h bit 0 with the speaker's output (bit 1) off:
// mode 2 from 65,536, so it wraps every 55 ms, far longer than a pass.
constexpr uint16_t kPitCommand = 0x43;
constexpr uint16_t kPitChannel2 = 0x42;
constexpr uint16_t kSystemControl = 0x61;
constexpr uint8_t kChannel2Mode2 = 0xB4;
constexpr uint8_t kLatchChannel2 = 0x80;
constexpr uint16_t kPollFunction = 4;

// A line of text built in place: decimal and fixed-width hexadecimal numbers.
class Line {
public:
    Line& text(const char* s) {
        while (*s) put(*s++);
        return *this;
    }
    Line& character(char c) {
        put(c);
        return *this;
    }
    Line& decimal(uint16_t value) {
        char digits[5];
        uint8_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value = static_cast<uint16_t>(value / 10);
        } while (value != 0);
        while (n) put(digits[--n]);
        return *this;
    }
    Line& hex(uint32_t value, uint8_t digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            put("0123456789ABCDEF"[(value >> shift) & 0xF]);
        }
        return *this;
    }
    Line& far_pointer(FarPtr p) { return hex(p.segment, 4).text(":").hex(p.offset, 4); }
    Line& end() { return text("\r\n"); }
    bool full() const { return length_ + 5u > sizeof bytes_; }
    const char* data() const { return bytes_; }
    uint16_t length() const { return length_; }

private:
    void put(char c) {
        if (length_ < sizeof bytes_) bytes_[length_++] = c;
    }
    char bytes_[64];
    uint16_t length_ = 0;
};

// Bit 0 of the machine status word: set in protected mode, and so in V86 mode, where
// a memory manager runs DOS. SMSW may be used there.
bool in_v86_mode() {
    uint16_t msw;
    asm volatile("smsw %0" : "=r"(msw));
    return (msw & 1) != 0;
}

}  // namespace

RecordingPc::RecordingPc(const ProgramSegments& segments) : RealPc(segments) {
    program_folder(*this, segments.psp, folder_);
    create(trace_, "TRACE.TXT");
    timer_vector_at_start_ = read_vector(*this, kTimerVector);
    keyboard_vector_at_start_ = read_vector(*this, kKeyboardVector);
    lines_at_start_ = line_state();
    system_control_at_start_ = RealPc::in(kSystemControl);
    RealPc::out(kSystemControl, static_cast<uint8_t>((system_control_at_start_ | 0x01) & ~0x02));
    RealPc::out(kPitCommand, kChannel2Mode2);
    RealPc::out(kPitChannel2, 0);
    RealPc::out(kPitChannel2, 0);
}

uint16_t RecordingPc::clock() {
    RealPc::out(kPitCommand, kLatchChannel2);
    const uint8_t low = RealPc::in(kPitChannel2);
    return static_cast<uint16_t>(low | RealPc::in(kPitChannel2) << 8);
}

RecordingPc::LineState RecordingPc::line_state() {
    LineState state;
    for (int i = 0; i < 3; ++i) state.vectors[i] = read_vector(*this, kCardVectors[i]);
    state.masks[0] = RealPc::in(kMasterMask);
    state.masks[1] = RealPc::in(kSlaveMask);
    return state;
}

void RecordingPc::far_call(FarPtr entry, Registers& registers) {
    if (registers.ax != kPollFunction) return RealPc::far_call(entry, registers);
    const uint16_t before = clock();
    RealPc::far_call(entry, registers);
    poll_ended_ = clock();
    poll_clocks_ = static_cast<uint16_t>(before - poll_ended_);
    polled_ = true;
}

uint8_t RecordingPc::in(uint16_t port) {
    const uint8_t value = RealPc::in(port);
    if (port == kKeyboardData && key_byte_count_ < kKeyBytesKept &&
        (key_byte_count_ == 0 || key_bytes_[key_byte_count_ - 1] != value)) {
        key_bytes_[key_byte_count_++] = value;
    }
    return value;
}

void RecordingPc::out(uint16_t port, uint8_t value) {
    if (port == kCrtcIndex) {
        crtc_index_ = value;
    } else if (port == kCrtcData && crtc_index_ == kCrtcPresetRowScan) {
        if (preset_row_scan_count_ < kPresetRowScansKept) {
            preset_row_scans_[preset_row_scan_count_] = value;
        }
        if (preset_row_scan_count_ != 0xFFFF) ++preset_row_scan_count_;
    }
    RealPc::out(port, value);
}

bool RecordingPc::create(DosFile& file, const char* name) {
    char path[kPathBytes + 16];
    uint16_t n = 0;
    for (const char* s = folder_; *s; ++s) path[n++] = *s;
    for (const char* s = name; *s; ++s) path[n++] = *s;
    path[n] = 0;
    return file.create(path);
}

void RecordingPc::checkpoint(Checkpoint what, uint8_t value) {
    switch (what) {
        case Checkpoint::pass_begin:
            ++pass_;
            snapshot_ = value;
            step_count_ = 0;
            polled_ = false;
            pass_began_ = clock();
            break;
        case Checkpoint::step:
            if (step_count_ < sizeof steps_) {
                steps_[step_count_++] = static_cast<char>('0' + value);
            }
            break;
        case Checkpoint::pass_end: end_pass(value); break;
        case Checkpoint::exit_hold:
            copy(segments().program, offset_of(text_at_hold_), kTextSegment, 0, kTextBytes);
            hold_seen_ = true;
            break;
    }
}

void RecordingPc::end_pass(uint8_t flags) {
    const uint16_t ended = clock();
    if (timed_passes_ < kTimedPasses) {
        const uint16_t work_end = polled_ ? poll_ended_ : ended;
        work_clocks_[timed_passes_] = static_cast<uint16_t>(pass_began_ - work_end);
        poll_lengths_[timed_passes_] = polled_ ? poll_clocks_ : 0;
        poll_samples_[timed_passes_] = polled_ ? sound_driver_last_mixed() : 0;
        ++timed_passes_;
    }
    if (pass_ == 1) {
        timer_vector_in_pass_1_ = read_vector(*this, kTimerVector);
        keyboard_vector_in_pass_1_ = read_vector(*this, kKeyboardVector);
        lines_in_pass_1_ = line_state();
    }
    Line line;
    line.decimal(pass_).text(" ").hex(snapshot_, 2).text(" ");
    for (uint8_t i = 0; i < step_count_; ++i) line.character(steps_[i]);
    line.text(" ").hex(flags, 2);
    line.text(" ").hex(framebuffer_crc(), 8);
    line.text(" ").hex(dac_crc(), 8).end();
    append_trace(line.data(), line.length());
}

uint32_t RecordingPc::framebuffer_crc() {
    Crc32 crc;
    for (uint16_t at = 0; at < kFramebufferBytes; at = static_cast<uint16_t>(at + kChunkBytes)) {
        copy(segments().program, offset_of(chunk_), kFramebufferSegment, at, kChunkBytes);
        crc.add(chunk_, kChunkBytes);
    }
    return crc.value();
}

// The DAC as the display uses it, read back from the hardware rather than taken from
// the palette the intro sent: what DOSBox's DAC holds is what is compared.
uint32_t RecordingPc::dac_crc() {
    out(kDacReadIndex, 0);
    for (uint16_t i = 0; i < kPaletteBytes; ++i) chunk_[i] = in(kDacData);
    Crc32 crc;
    crc.add(chunk_, kPaletteBytes);
    return crc.value();
}

void RecordingPc::append_trace(const char* line, uint16_t length) {
    if (trace_used_ + length > kTraceBufferBytes) flush_trace();
    for (uint16_t i = 0; i < length; ++i) trace_buffer_[trace_used_++] = line[i];
}

void RecordingPc::flush_trace() {
    trace_.write(trace_buffer_, trace_used_);
    trace_used_ = 0;
}

void RecordingPc::write_result(uint8_t return_code) {
    DosFile result;
    if (!create(result, "RESULT.TXT")) return;
    Line lines[10];
    lines[0].text("return ").decimal(return_code).end();
    lines[1].text("passes ").decimal(pass_).end();
    lines[2]
        .text("keyboard-buffer ")
        .hex(peek16(kBiosDataSegment, kKeyboardBufferHead), 4)
        .text(" ")
        .hex(peek16(kBiosDataSegment, kKeyboardBufferTail), 4)
        .end();
    lines[3]
        .text("vector-08 ")
        .far_pointer(timer_vector_at_start_)
        .text(" ")
        .far_pointer(timer_vector_in_pass_1_)
        .text(" ")
        .far_pointer(read_vector(*this, kTimerVector))
        .end();
    lines[4]
        .text("vector-09 ")
        .far_pointer(keyboard_vector_at_start_)
        .text(" ")
        .far_pointer(keyboard_vector_in_pass_1_)
        .text(" ")
        .far_pointer(read_vector(*this, kKeyboardVector))
        .end();
    lines[5].text("timer-reload ").hex(peek16(segments().image, layout::kTimerReload), 4);
    lines[5].end();
    lines[6].text("trace ").text(trace_.failed() ? "failed" : "written").end();
    lines[7].text("processor-mode ").text(in_v86_mode() ? "v86" : "real").end();
    lines[8]
        .text("segments ")
        .hex(driver_segment(), 4)
        .text(" ")
        .hex(segments().image, 4)
        .text(" ")
        .hex(segments().program, 4)
        .end();
    lines[9].text("preset-row-scan-writes ").decimal(preset_row_scan_count_).end();
    for (const Line& line : lines) result.write(line.data(), line.length());
    const uint16_t presets_kept =
        preset_row_scan_count_ < kPresetRowScansKept ? preset_row_scan_count_ : kPresetRowScansKept;
    write_byte_lines(result, "preset-row-scan", preset_row_scans_, presets_kept);
    const LineState at_end = line_state();
    const LineState* states[3] = {&lines_at_start_, &lines_in_pass_1_, &at_end};
    for (int v = 0; v < 3; ++v) {
        Line line;
        line.text("vector-").hex(kCardVectors[v], 2);
        for (const LineState* state : states) line.text(" ").far_pointer(state->vectors[v]);
        line.end();
        result.write(line.data(), line.length());
    }
    for (int m = 0; m < 2; ++m) {
        Line line;
        line.text(m == 0 ? "mask-21" : "mask-A1");
        for (const LineState* state : states) line.text(" ").hex(state->masks[m], 2);
        line.end();
        result.write(line.data(), line.length());
    }
    Line rate;
    rate.text("sound-rate ").decimal(sound_driver_rate()).end();
    result.write(rate.data(), rate.length());
    write_byte_lines(result, "port-60", key_bytes_, key_byte_count_);
    // Last: the record is complete once this line is there.
    Line last;
    last.text("end").end();
    result.write(last.data(), last.length());
    result.close();
}

void RecordingPc::write_timing() {
    DosFile file;
    if (!create(file, "TIMING.TXT")) return;
    for (uint16_t i = 0; i < timed_passes_; ++i) {
        Line line;
        line.decimal(static_cast<uint16_t>(i + 1)).text(" ").decimal(work_clocks_[i]);
        line.text(" ").decimal(poll_lengths_[i]).text(" ").decimal(poll_samples_[i]).end();
        file.write(line.data(), line.length());
    }
    file.close();
}

// Lines of the key and as many bytes as fit, until the bytes run out; none for none.
void RecordingPc::write_byte_lines(DosFile& file, const char* key, const uint8_t* bytes,
                                   uint16_t count) {
    for (uint16_t i = 0; i < count;) {
        Line line;
        line.text(key);
        while (i < count && !line.full()) line.text(" ").hex(bytes[i++], 2);
        line.end();
        file.write(line.data(), line.length());
    }
}

uint16_t RecordingPc::driver_segment() const {
    return static_cast<uint16_t>(segments().image - kDriverPlaceParagraphs);
}

void RecordingPc::dos_exit(uint8_t return_code) {
    flush_trace();
    trace_.close();
    DosFile file;
    if (hold_seen_ && create(file, "HOLD.BIN")) {
        file.write(text_at_hold_, kTextBytes);
        file.close();
    }
    if (create(file, "EXIT.BIN")) {
        file.write(kTextSegment, 0, kTextBytes);
        file.close();
    }
    if (create(file, "DRIVER.BIN")) {
        file.write(driver_segment(), 0, kDriverPlaceBytes);
        file.close();
    }
    RealPc::out(kSystemControl, system_control_at_start_);
    write_timing();
    write_result(return_code);
    RealPc::dos_exit(return_code);
}

}  // namespace retrace::dos
