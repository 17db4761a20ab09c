#include "host/display/text_screen.h"

#include "host/display/dac_colours.h"

namespace retrace::host {

namespace {

constexpr uint32_t kTextRowBytes = 160;

}  // namespace

pc::TextScreen text_screen_of(const pc::Machine& machine, uint64_t refresh) {
    pc::TextScreen screen;
    screen.cells = machine.memory().view(pc::ConventionalMemory::linear(pc::kTextSegment, 0),
                                         pc::kTextBytes + kTextRowBytes);
    screen.colours = text_colours_rgb8(machine.text_colours());
    screen.preset_row_scan = machine.preset_row_scan();
    screen.cursor_row = machine.cursor_row();
    screen.cursor_column = machine.cursor_column();
    screen.cursor_start = machine.cursor_start();
    screen.cursor_end = machine.cursor_end();
    screen.cursor_phase_on = machine.cursor_shown() && pc::cursor_phase_on(refresh);
    screen.blink_phase_on = pc::blink_phase_on(refresh);
    return screen;
}

}  // namespace retrace::host
