// Where the picture goes in the window: the shape of a CRT's picture, letterboxed,
// and how the 320 x 200 or 720 x 400 pixels are scaled to fill it.
#pragma once

namespace retrace::host {

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct PictureShape {
    bool square_pixels = false;  // otherwise 4:3, as a CRT shows both modes
    bool integer_scale = false;  // every source pixel covers whole screen pixels
};

// How tall a source pixel is for its width: on a 4:3 screen 1.2 for 320 x 200 and 1.35
// for 720 x 400, with square pixels 1.
double pixel_aspect(Size source, const PictureShape& shape);

// The picture's place in a drawable area, centred, with black bars around it. With
// integer_scale every source pixel is h x v screen pixels, h and v whole numbers
// chosen so that v / h comes as near the pixel aspect as the area allows (5 x 6 is
// exact for 320 x 200 in 4:3), the largest such picture; if even 1 x 1 does not fit,
// the plain fit.
Rect picture_rect(Size source, Size area, const PictureShape& shape);

// Sharp scaling's first stage: whole-number factors per direction by which the source
// is enlarged with nearest sampling before the linear fit to `picture`: the largest
// that stay within it, at least 1.
Size sharp_prescale(Size source, Rect picture);

// The window's first size: the largest whole multiple of the 320 x 200 screen's shape
// (320 x 240 in 4:3, 320 x 200 with square pixels; with integer_scale the integer
// picture itself) that fits in 90% of the desktop, or the plain fit when none does.
Size initial_window_size(Size desktop, const PictureShape& shape);

}  // namespace retrace::host
