#include "keyboard/keyboard.h"

#include "model/flags.h"
#include "model/image_layout.h"
#include "platform/pic.h"

namespace retrace {
namespace {

void write_keyboard_vector(Pc& pc, FarPtr handler) {
    pc.poke16(0, kKeyboardVector * 4, handler.offset);
    pc.poke16(0, kKeyboardVector * 4 + 2, handler.segment);
}

}  // namespace

void install_key_discard_isr(Pc& pc, const Segments& segments) {
    pc.cli();
    pc.poke16(segments.image, layout::kSavedKeyboardVector, pc.peek16(0, kKeyboardVector * 4));
    pc.poke16(segments.image, layout::kSavedKeyboardVector + 2,
              pc.peek16(0, kKeyboardVector * 4 + 2));
    write_keyboard_vector(pc, pc.handler_address(key_discard_isr));
    pc.sti();
}

void restore_key_discard_isr(Pc& pc, const Segments& segments) {
    pc.cli();
    write_keyboard_vector(pc, {pc.peek16(segments.image, layout::kSavedKeyboardVector),
                               pc.peek16(segments.image, layout::kSavedKeyboardVector + 2)});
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
    const uint8_t flags = pc.peek8(segments.image, layout::kEffectFlags);
    pc.poke8(segments.image, layout::kEffectFlags,
             static_cast<uint8_t>((flags | FADE_OUT) & ~SPACE_POLL));
}

}  // namespace retrace
