#include "sound/timer.h"

#include "model/image_layout.h"
#include "platform/pic.h"
#include "video/video.h"

namespace retrace {

namespace {

constexpr uint16_t kVectorOffset = kTimerVector * 4;

void write_timer_vector(Pc& pc, FarPtr handler) {
    pc.poke16(0, kVectorOffset, handler.offset);
    pc.poke16(0, kVectorOffset + 2, handler.segment);
}

// A control word and then a count restart channel 0 from the top of that count.
void restart_channel0(Pc& pc, uint16_t count) {
    pc.out(kPitCommand, kPitSquareWave);
    pc.out(kPitChannel0, static_cast<uint8_t>(count));
    pc.out(kPitChannel0, static_cast<uint8_t>(count >> 8));
}

}  // namespace

uint16_t frame_clocks_from_count(uint16_t latched_count) {
    return static_cast<uint16_t>(static_cast<uint16_t>(0x10000 - latched_count) / 2);
}

uint16_t timer_reload_for_frame(uint16_t frame_clocks) {
    return static_cast<uint16_t>(2 * (frame_clocks - frame_clocks / 256));
}

void timer_install(Pc& pc, const Segments& segments) {
    pc.cli();
    pc.poke16(segments.image, layout::kSavedTimerVector, pc.peek16(0, kVectorOffset));
    pc.poke16(segments.image, layout::kSavedTimerVector + 2, pc.peek16(0, kVectorOffset + 2));
    write_timer_vector(pc, pc.handler_address(timer_isr));
    pc.sti();

    // A control word sets the output high, so one written in the second half of the
    // square wave's cycle raises IRQ 0; and timer_isr restarts the channel. Taken after
    // the measured count has started (DOSBox raises it some cycles late, inside the
    // frame_sync that follows, with interrupts off until its end), it would restart the
    // count just before the latch. The first restart takes any such interrupt before
    // the measurement; the second comes less than a frame after it, in the first half
    // of the cycle, with the output already high.
    restart_channel0(pc, 0);
    frame_sync(pc, segments);
    restart_channel0(pc, 0);
    frame_sync(pc, segments);
    pc.out(kPitCommand, kPitLatchChannel0);
    const uint8_t low = pc.in(kPitChannel0);
    const uint8_t high = pc.in(kPitChannel0);
    const uint16_t frame = frame_clocks_from_count(static_cast<uint16_t>(low | high << 8));

    const uint16_t reload = timer_reload_for_frame(frame);
    pc.poke16(segments.image, layout::kTimerReload, reload);
    restart_channel0(pc, reload);
}

void timer_isr(Pc& pc) {
    pc.out(kPicCommand, kEndOfInterrupt);
    restart_channel0(pc, pc.peek16(pc.image_segment(), layout::kTimerReload));
}

void timer_remove(Pc& pc, const Segments& segments) {
    pc.cli();
    write_timer_vector(pc, {pc.peek16(segments.image, layout::kSavedTimerVector),
                            pc.peek16(segments.image, layout::kSavedTimerVector + 2)});
    pc.sti();
    restart_channel0(pc, 0);
}

}  // namespace retrace
