#include "host/display/screen_picture.h"

#include <algorithm>
#include <cstring>

#include "host/display/dac_colours.h"
#include "host/display/text_screen.h"

namespace retrace::host {
namespace {

uint32_t xrgb(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t{r} << 16 | uint32_t{g} << 8 | uint32_t{b};
}

// Everything but the cells, which are compared by content.
bool same_settings(const pc::TextScreen& a, const pc::TextScreen& b) {
    return a.colours == b.colours && a.preset_row_scan == b.preset_row_scan &&
           a.cursor_row == b.cursor_row && a.cursor_column == b.cursor_column &&
           a.cursor_start == b.cursor_start && a.cursor_end == b.cursor_end &&
           a.cursor_phase_on == b.cursor_phase_on && a.blink_phase_on == b.blink_phase_on;
}

}  // namespace

ScreenPicture::ScreenPicture(pc::TextFont font) : font_(std::move(font)) {}

bool ScreenPicture::take(const pc::Machine& machine, uint64_t refresh) {
    const bool text_mode = machine.video_mode() != pc::kModeGraphics;
    const bool mode_changed = !taken_ || text_mode != text_mode_;
    taken_ = true;
    text_mode_ = text_mode;
    if (mode_changed) {
        framebuffer_.clear();
        text_cells_.clear();
    }
    return text_mode ? take_text(machine, refresh) : take_graphics(machine);
}

bool ScreenPicture::take_graphics(const pc::Machine& machine) {
    const std::span<const uint8_t> framebuffer = machine.framebuffer();
    const std::array<uint8_t, 768> palette = palette_rgb8(machine.dac());
    if (framebuffer_.size() != framebuffer.size() || palette != palette_) {
        framebuffer_.assign(framebuffer.begin(), framebuffer.end());
        palette_ = palette;
        for (size_t i = 0; i < colours_.size(); ++i)
            colours_[i] = xrgb(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
        pixels_.resize(framebuffer_.size());
        for (size_t i = 0; i < framebuffer_.size(); ++i) pixels_[i] = colours_[framebuffer_[i]];
        return true;
    }
    // The same colours: only the rows that differ are turned into pixels again.
    const size_t width = size_t(kGraphicsSize.width);
    bool changed = false;
    for (size_t row = 0; row * width < framebuffer.size(); ++row) {
        const size_t at = row * width;
        const size_t count = std::min(width, framebuffer.size() - at);
        if (std::memcmp(&framebuffer[at], &framebuffer_[at], count) == 0) continue;
        std::memcpy(&framebuffer_[at], &framebuffer[at], count);
        for (size_t i = at; i < at + count; ++i) pixels_[i] = colours_[framebuffer_[i]];
        changed = true;
    }
    return changed;
}

bool ScreenPicture::take_text(const pc::Machine& machine, uint64_t refresh) {
    pc::TextScreen screen = text_screen_of(machine, refresh);
    if (text_cells_.size() == screen.cells.size() && same_settings(screen, text_screen_) &&
        std::equal(screen.cells.begin(), screen.cells.end(), text_cells_.begin())) {
        return false;
    }
    text_cells_.assign(screen.cells.begin(), screen.cells.end());
    text_screen_ = screen;
    text_screen_.cells = text_cells_;
    text_rgb_.resize(pc::kTextScreenRgbBytes);
    pc::render_text_screen(text_screen_, font_, text_rgb_);
    pixels_.resize(size_t{kTextSize.width} * kTextSize.height);
    for (size_t i = 0; i < pixels_.size(); ++i) {
        pixels_[i] = xrgb(text_rgb_[i * 3], text_rgb_[i * 3 + 1], text_rgb_[i * 3 + 2]);
    }
    return true;
}

}  // namespace retrace::host
