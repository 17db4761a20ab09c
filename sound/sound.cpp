#include "sound/sound.h"

#include "console/console.h"
#include "model/image_layout.h"
#include "sound/timer.h"
#include "video/video.h"

namespace retrace {

namespace {

uint8_t sound_irq(Pc& pc, const Segments& segments) {
    return pc.peek8(segments.image, layout::kSoundIrq);
}

// The interrupt line a menu key chooses; -1 for a key that chooses nothing.
int irq_for_key(uint8_t character) {
    switch (character) {
        case '1': return 7;
        case '2': return 5;
        case '3': return 2;
        case '4': return 0;
        default: return -1;
    }
}

void call_function(Pc& pc, const Segments& segments, uint16_t function, uint16_t bx = 0,
                   uint16_t cx = 0, uint16_t dx = 0) {
    Registers registers{function, bx, cx, dx};
    sound_call(pc, segments, registers);
}

}  // namespace

void sound_menu(Pc& pc, const Segments& segments) {
    if (sound_irq(pc, segments) == 0) return;
    console_print(pc, segments.image, layout::kMenuText);
    int irq = -1;
    while (irq < 0) irq = irq_for_key(console_read_key(pc));
    pc.poke8(segments.image, layout::kSoundIrq, static_cast<uint8_t>(irq));
}

void sound_call(Pc& pc, const Segments& segments, Registers& registers) {
    if (sound_irq(pc, segments) == 0) return;
    pc.far_call({kSoundDriverEntry, segments.sound_driver}, registers);
}

void sound_start(Pc& pc, const Segments& segments) {
    const uint8_t irq = sound_irq(pc, segments);
    if (irq == 0) return;
    pc.poke16(segments.sound_driver, kSoundDriverWord,
              static_cast<uint16_t>(segments.sound_driver + 0x0B));
    call_function(pc, segments, 0, static_cast<uint16_t>(irq << 8 | 1), kSoundBlasterPort, 16000);
    call_function(pc, segments, 5);
    timer_install(pc, segments);
    call_function(pc, segments, 3, 1);
    call_function(pc, segments, 1, segments.sound_driver_argument);
}

void sound_poll(Pc& pc, const Segments& segments) { call_function(pc, segments, 4); }

void sound_stop(Pc& pc, const Segments& segments) {
    if (sound_irq(pc, segments) == 0) return;
    call_function(pc, segments, 2);
    timer_remove(pc, segments);
}

}  // namespace retrace
