#include "host/display/scaling.h"

#include <algorithm>
#include <cmath>

namespace retrace::host {
namespace {

// Both modes fill the same 4:3 screen.
constexpr double kScreenAspect = 4.0 / 3.0;
constexpr Size kGraphicsScreen{320, 200};
// A window leaves room for the desktop's own panels and the window's frame.
constexpr double kComfortableShare = 0.9;
// Aspect errors closer than this count as the same.
constexpr double kSameAspect = 1e-9;
// Far beyond any screen: 320 x 64 is 20,480 pixels.
constexpr int kMaxFactor = 64;

// The largest rectangle of the given width : height inside the area.
Size fit(double width, double height, Size area) {
    const double scale = std::min(area.width / width, area.height / height);
    return {std::max(1, static_cast<int>(std::lround(width * scale))),
            std::max(1, static_cast<int>(std::lround(height * scale)))};
}

// The integer picture: source pixels h x v screen pixels, h and v whole numbers, with
// v / h as near the pixel aspect as the area allows and, among the nearest, the
// largest; none when even 1 x 1 does not fit.
Size integer_picture(Size source, double aspect, Size area) {
    Size best{};
    double best_error = 0;
    for (int across = 1; across <= kMaxFactor && source.width * across <= area.width; ++across) {
        for (int down = 1; down <= kMaxFactor && source.height * down <= area.height; ++down) {
            const double error = std::fabs(std::log(static_cast<double>(down) / across / aspect));
            const Size picture{source.width * across, source.height * down};
            const bool nearer = error < best_error - kSameAspect;
            const bool as_near_and_larger =
                error <= best_error + kSameAspect && picture.width > best.width;
            if (best.width == 0 || nearer || as_near_and_larger) {
                best = picture;
                best_error = error;
            }
        }
    }
    return best;
}

Rect centred(Size picture, Size area) {
    return {(area.width - picture.width) / 2, (area.height - picture.height) / 2, picture.width,
            picture.height};
}

}  // namespace

double pixel_aspect(Size source, const PictureShape& shape) {
    if (shape.square_pixels) return 1.0;
    return source.width / kScreenAspect / source.height;
}

Rect picture_rect(Size source, Size area, const PictureShape& shape) {
    if (area.width <= 0 || area.height <= 0 || source.width <= 0 || source.height <= 0) return {};
    const double aspect = pixel_aspect(source, shape);
    if (shape.integer_scale) {
        const Size picture = integer_picture(source, aspect, area);
        if (picture.width != 0) return centred(picture, area);
    }
    return centred(fit(source.width, source.height * aspect, area), area);
}

Size sharp_prescale(Size source, Rect picture) {
    if (source.width <= 0 || source.height <= 0) return {1, 1};
    return {std::max(1, picture.width / source.width), std::max(1, picture.height / source.height)};
}

Size initial_window_size(Size desktop, const PictureShape& shape) {
    const Size room{static_cast<int>(desktop.width * kComfortableShare),
                    static_cast<int>(desktop.height * kComfortableShare)};
    const double aspect = pixel_aspect(kGraphicsScreen, shape);
    if (shape.integer_scale) {
        const Size picture = integer_picture(kGraphicsScreen, aspect, room);
        if (picture.width != 0) return picture;
    }
    const double unit_width = kGraphicsScreen.width;
    const double unit_height = kGraphicsScreen.height * aspect;
    const int multiple =
        static_cast<int>(std::min(room.width / unit_width, room.height / unit_height));
    if (multiple >= 1) {
        return {static_cast<int>(std::lround(unit_width * multiple)),
                static_cast<int>(std::lround(unit_height * multiple))};
    }
    return fit(unit_width, unit_height, {std::max(1, room.width), std::max(1, room.height)});
}

}  // namespace retrace::host
