// A recording's frame: the picture of one refresh (host/display/screen_picture's pixels) fitted
// into the frame in the 4:3 shape the window shows it in, black bars where the shapes
// differ, scaled with the window's scaling modes (host/display/processor_scaler's taps), in the
// pixel format its encoder takes.
//
// For the lossy codecs the picture is turned into BT.709 video levels before it is
// scaled: the taps blend each channel on its own, so blending Y, Cb and Cr is blending
// the colours, and the conversion then costs a 320 x 200 picture's pixels instead of a
// frame's. The colour planes are halved by averaging four pixels (4:2:0).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "host/display/processor_scaler.h"
#include "host/display/scaling.h"
#include "host/display/scaling_mode.h"

struct AVFrame;

namespace retrace::host::record {

enum class PixelLayout {
    yuv420p,  // H.264 and VP9
    bgr0,     // H.264 in RGB at quantiser 0: every pixel exact
    pal8,     // GIF: the picture's own colours as a palette
};

// BT.709 at video levels (Y 16 to 235, Cb and Cr 16 to 240) of 0x00RRGGBB, packed the
// same way: 0x00YYUUVV.
uint32_t video_levels(uint32_t xrgb);

class FramePainter {
public:
    FramePainter(Size frame, Scaling scaling, PixelLayout layout);

    Size frame_size() const { return frame_; }
    // libavutil's pixel format for the layout.
    int pixel_format() const;

    // Whether any output pixel of either screen mixes two of its pixels.
    bool blends() const;

    // Paints `pixels` (source.width x source.height, 0x00RRGGBB) into `frame`, whose
    // buffers are allocated for frame_size() and pixel_format(). Safe to call from
    // several threads at once.
    void paint(std::span<const uint32_t> pixels, Size source, AVFrame& frame) const;

private:
    struct Placement {
        Size source;
        Rect place;
        std::vector<Tap> columns, rows;
        // The whole number of frame columns each source column takes when the columns
        // only repeat; 0 when they blend or are uneven.
        int column_repetition = 0;
    };
    const Placement& placement_for(Size source) const;
    void paint_video_levels(std::span<const uint32_t> pixels, const Placement& placement,
                            AVFrame& frame) const;
    void paint_rgb(std::span<const uint32_t> pixels, const Placement& placement,
                   AVFrame& frame) const;
    void paint_palette(std::span<const uint32_t> pixels, const Placement& placement,
                       AVFrame& frame) const;

    Size frame_;
    Scaling scaling_;
    PixelLayout layout_;
    std::array<Placement, 2> placements_;  // the graphics screen's and the text screen's
};

}  // namespace retrace::host::record
