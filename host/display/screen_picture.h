// The picture the display shows at one refresh, in the window's pixel format: the
// mode-13h framebuffer through the DAC, or the text screen as the VGA text renderer
// draws it (the same renderer as the pictures of a headless run). It remembers what it
// was made from, so an unchanged screen is neither drawn nor uploaded again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/display/scaling.h"
#include "pc/machine.h"
#include "pc/vga/text_font.h"
#include "pc/vga/text_renderer.h"
#include "refusal/refusal.h"

namespace retrace::host {

inline constexpr Size kGraphicsSize{320, 200};
inline constexpr Size kTextSize{pc::kTextScreenWidth, pc::kTextScreenHeight};

class ScreenPicture {
public:
    explicit ScreenPicture(pc::TextFont font);

    // Takes what the machine shows at refresh `refresh`. Returns whether the picture
    // differs from the one taken before.
    bool take(const pc::Machine& machine, uint64_t refresh);

    Size size() const { return text_mode_ ? kTextSize : kGraphicsSize; }
    // size() pixels, row-major, each 0x00RRGGBB.
    std::span<const uint32_t> pixels() const { return pixels_; }

    // What the picture was made from, as write_png writes it: the text screen's RGB
    // pixels, or mode 13h's palette indices and the DAC's 256 colours at 8 bits.
    bool text_mode() const { return text_mode_; }
    std::span<const uint8_t> text_rgb() const { return text_rgb_; }
    std::span<const uint8_t> framebuffer() const { return framebuffer_; }
    std::span<const uint8_t, 768> palette() const { return palette_; }

    // The picture at its own resolution: mode 13h as an indexed PNG with the DAC as its
    // palette, the text screen as 720 x 400 RGB. Nothing when written, else the refusal.
    std::optional<Refusal> write_png(const std::string& path) const;

private:
    bool take_graphics(const pc::Machine& machine);
    bool take_text(const pc::Machine& machine, uint64_t refresh);

    pc::TextFont font_;
    bool taken_ = false;
    bool text_mode_ = false;
    std::vector<uint32_t> pixels_;
    // Mode 13h: what the picture was made from.
    std::vector<uint8_t> framebuffer_;
    std::array<uint8_t, 768> palette_{};
    std::array<uint32_t, 256> colours_{};  // the palette as pixels
    // Text mode: the renderer's output, and what it was drawn from.
    std::vector<uint8_t> text_rgb_;
    std::vector<uint8_t> text_cells_;
    pc::TextScreen text_screen_{};
};

}  // namespace retrace::host
