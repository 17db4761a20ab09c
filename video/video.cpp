#include "video/video.h"

#include "runner/image_layout.h"

namespace retrace {

void set_video_mode(Pc& pc, uint8_t mode) { pc.bios_set_video_mode(mode); }

void frame_sync(Pc& pc, const Segments& segments) {
    pc.cli();
    // A retrace already in progress is let go by, so the upload always starts at a
    // retrace start and two calls never return within one retrace.
    while (pc.in(kInputStatus1) & kVerticalRetrace) {
    }
    while (!(pc.in(kInputStatus1) & kVerticalRetrace)) {
    }
    pc.out(kDacWriteIndex, 0);
    pc.outs(kDacData, segments.image, image::kCurrentPalette, image::kPaletteSize);
    pc.sti();
}

void wait_retrace_end(Pc& pc) {
    while (!(pc.in(kInputStatus1) & kVerticalRetrace)) {
    }
    while (pc.in(kInputStatus1) & kVerticalRetrace) {
    }
}

void set_preset_row_scan(Pc& pc, uint8_t value) {
    pc.out(kCrtcIndex, kCrtcPresetRowScan);
    pc.out(kCrtcData, value);
}

namespace {

void write_keyboard_vector(Pc& pc, FarPtr handler) {
    pc.poke16(0, kKeyboardVector * 4, handler.offset);
    pc.poke16(0, kKeyboardVector * 4 + 2, handler.segment);
}

}  // namespace

void install_key_discard_isr(Pc& pc, const Segments& segments) {
    pc.cli();
    pc.poke16(segments.image, image::kSavedKeyboardVector, pc.peek16(0, kKeyboardVector * 4));
    pc.poke16(segments.image, image::kSavedKeyboardVector + 2,
              pc.peek16(0, kKeyboardVector * 4 + 2));
    write_keyboard_vector(pc, pc.handler_address(key_discard_isr));
    pc.sti();
}

void restore_key_discard_isr(Pc& pc, const Segments& segments) {
    pc.cli();
    write_keyboard_vector(pc, {pc.peek16(segments.image, image::kSavedKeyboardVector),
                               pc.peek16(segments.image, image::kSavedKeyboardVector + 2)});
    pc.sti();
}

void key_discard_isr(Pc& pc) {
    pc.in(kKeyboardData);
    const uint8_t control = pc.in(kSystemControlB);
    pc.out(kSystemControlB, control | kKeyboardAcknowledge);
    pc.out(kSystemControlB, control);
    pc.out(kPicCommand, kEndOfInterrupt);
}

uint8_t read_keyboard_port(Pc& pc) { return pc.in(kKeyboardData); }

void space_poll(Pc& pc, const Segments& segments) {
    if (read_keyboard_port(pc) != kSpaceMake) return;
    const uint8_t flags = pc.peek8(segments.image, image::kEffectFlags);
    pc.poke8(segments.image, image::kEffectFlags,
             static_cast<uint8_t>((flags | FADE_OUT) & ~SPACE_POLL));
}

void console_print(Pc& pc, uint16_t segment, uint16_t offset) { pc.dos_print(segment, offset); }

uint8_t console_read_key(Pc& pc) { return pc.dos_read_key(); }

void exit_to_dos(Pc& pc, uint8_t return_code) { pc.dos_exit(return_code); }

}  // namespace retrace
