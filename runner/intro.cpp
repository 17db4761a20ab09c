#include "runner/intro.h"

#include "console/console.h"
#include "effects/palette_cycle.h"
#include "effects/palette_fades.h"
#include "effects/picture_reveal.h"
#include "effects/scroller.h"
#include "effects/star_streaks.h"
#include "keyboard/keyboard.h"
#include "model/flags.h"
#include "model/image_layout.h"
#include "runner/exit_screen.h"
#include "sound/sound.h"
#include "video/video.h"

namespace retrace {

namespace {

using Step = void (*)(Pc&, const Segments&);

// The step operation of each EffectFlags bit, in bit order.
constexpr Step kSteps[8] = {
    [](Pc& pc, const Segments& s) { star_streaks_step(pc, s); },
    [](Pc& pc, const Segments& s) { picture_reveal_step(pc, s); },
    [](Pc& pc, const Segments& s) { space_poll(pc, s); },
    [](Pc& pc, const Segments& s) { palette_cycle_step(pc, s); },
    [](Pc& pc, const Segments& s) { scroller_step(pc, s); },
    [](Pc& pc, const Segments& s) { fade_in_step(pc, s); },
    [](Pc& pc, const Segments& s) { fade_out_step(pc, s); },
    [](Pc& pc, const Segments& s) { sound_poll(pc, s); },
};

uint16_t resolve(Pc& pc, uint16_t image_segment, uint16_t word_offset) {
    return static_cast<uint16_t>(pc.peek16(image_segment, word_offset) + image_segment);
}

Segments start_up(Pc& pc) {
    Segments segments;
    segments.image = pc.image_segment();
    sound_menu(pc, segments);
    set_video_mode(pc, kModeGraphics);
    segments.picture = resolve(pc, segments.image, layout::kPictureSegment);
    segments.font = resolve(pc, segments.image, layout::kFontSegment);
    segments.sound_driver = resolve(pc, segments.image, layout::kSoundDriverSegment);
    segments.sound_driver_argument = resolve(pc, segments.image, layout::kSoundDriverArgument);
    install_key_discard_isr(pc, segments);
    sound_start(pc, segments);
    frame_sync(pc, segments);
    return segments;
}

void frame_loop(Pc& pc, const Segments& segments) {
    for (;;) {
        // Every test of a pass uses this one snapshot: a step's change to EffectFlags
        // takes effect from the next pass.
        const uint8_t snapshot = pc.peek8(segments.image, layout::kEffectFlags);
        pc.checkpoint(Checkpoint::pass_begin, snapshot);
        if (snapshot == 0) return;
        for (uint8_t bit = 0; bit < 8; ++bit) {
            if (snapshot & (1u << bit)) {
                pc.checkpoint(Checkpoint::step, bit);
                kSteps[bit](pc, segments);
            }
        }
        frame_sync(pc, segments);
        pc.checkpoint(Checkpoint::pass_end, pc.peek8(segments.image, layout::kEffectFlags));
    }
}

void shut_down(Pc& pc, const Segments& segments) {
    set_video_mode(pc, kModeText);
    sound_stop(pc, segments);
    const uint8_t options = pc.peek8(segments.image, layout::kExitOptions);
    if (options & EXIT_PLAIN_COPY) {
        show_exit_screen(pc, segments);
    } else {
        scroll_in_exit_screen(pc, segments);
    }
    pc.checkpoint(Checkpoint::exit_hold, 0);
    if (options & EXIT_TIMED) {
        exit_delay(pc);
    } else {
        pc.poke8(segments.image, layout::kEffectFlags, 0);
        while (!(pc.peek8(segments.image, layout::kEffectFlags) & FADE_OUT)) {
            space_poll(pc, segments);
        }
    }
    clear_text_screen(pc);
    restore_key_discard_isr(pc, segments);
    exit_to_dos(pc, 0);
}

}  // namespace

void run_intro(Pc& pc) {
    const Segments segments = start_up(pc);
    frame_loop(pc, segments);
    shut_down(pc, segments);
}

}  // namespace retrace
