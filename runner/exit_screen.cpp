#include "runner/exit_screen.h"

#include "model/image_layout.h"
#include "video/video.h"

namespace retrace {

namespace {

constexpr uint16_t kTextCells = 2000;
constexpr uint16_t kTextRowBytes = 160;
constexpr uint8_t kTextRows = 25;
// Preset Row Scan values: 00h shows the text in place; 11h to 1Fh show it 15 down to
// 1 scan lines lower.
constexpr uint8_t kPresetInPlace = 0x00;
constexpr uint8_t kPresetLowest = 0x11;
constexpr uint8_t kPresetHighest = 0x1F;
constexpr uint8_t kRowsScrolledIn = 24;

}  // namespace

void show_exit_screen(Pc& pc, const Segments& segments) {
    pc.copy(kTextSegment, 0, segments.image, layout::kExitScreen, layout::kExitScreenSize);
}

void scroll_in_exit_screen(Pc& pc, const Segments& segments) {
    pc.fill16(kTextSegment, 0, 0x0000, kTextCells);
    uint8_t preset = kPresetInPlace;
    uint8_t rows_copied = 0;
    for (;;) {
        wait_retrace_end(pc);
        set_preset_row_scan(pc, preset);
        if (preset == kPresetLowest) {
            // One more row in view: everything lifts a text row while the preset
            // lowers it by 15 lines, a net rise of one scan line.
            ++rows_copied;
            pc.copy(kTextSegment, static_cast<uint16_t>((kTextRows - rows_copied) * kTextRowBytes),
                    segments.image, layout::kExitScreen,
                    static_cast<uint16_t>(rows_copied * kTextRowBytes));
        }
        if (preset == kPresetInPlace) {
            if (rows_copied == kRowsScrolledIn) return;
            preset = kPresetLowest;
        } else if (preset == kPresetHighest) {
            preset = kPresetInPlace;
        } else {
            ++preset;
        }
    }
}

void exit_delay(Pc& pc) { pc.bios_wait(kExitDelayMicroseconds); }

void clear_text_screen(Pc& pc) { pc.fill16(kTextSegment, 0, 0x0700, kTextCells); }

}  // namespace retrace
