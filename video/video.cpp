#include "video/video.h"

#include "model/image_layout.h"

namespace retrace {

void set_video_mode(Pc& pc, uint8_t mode) { pc.bios_set_video_mode(mode); }

void frame_sync(Pc& pc, const Segments& segments) {
    pc.cli();
    // A retrace already in progress is let go by, so the upload always starts at a
    // retrace start and two calls never return within one retrace.
    while (pc.in(kInputStatus1)&kVerticalRetrace) {
    }
    while (!(pc.in(kInputStatus1)&kVerticalRetrace)) {
    }
    pc.out(kDacWriteIndex, 0);
    pc.outs(kDacData, segments.image, layout::kCurrentPalette, layout::kPaletteSize);
    pc.sti();
}

void wait_retrace_end(Pc& pc) {
    while (!(pc.in(kInputStatus1)&kVerticalRetrace)) {
    }
    while (pc.in(kInputStatus1)&kVerticalRetrace) {
    }
}

void set_preset_row_scan(Pc& pc, uint8_t value) {
    pc.out(kCrtcIndex, kCrtcPresetRowScan);
    pc.out(kCrtcData, value);
}

}  // namespace retrace
