#include "host/window/surface_drawing.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace retrace::host::window {

SurfaceDrawing::SurfaceDrawing(SDL_Window* window, PictureShape shape)
    : window_(window), shape_(shape) {}

namespace {

// The picture's pixels are 0x00RRGGBB, which is the window's own format on any X server
// of 24-bit colour; another format leaves the drawing to SDL's software renderer.
SDL_Surface* window_pixels(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->format->format != SDL_PIXELFORMAT_RGB888) return nullptr;
    return surface;
}

void fill_black(SDL_Surface* surface, const SDL_Rect& rect) {
    if (rect.w > 0 && rect.h > 0)
        SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, 0, 0, 0));
}

}  // namespace

bool SurfaceDrawing::open() { return window_pixels(window_) != nullptr; }

void SurfaceDrawing::draw(const ScreenPicture& picture, bool changed) {
    SDL_Surface* surface = window_pixels(window_);
    if (surface == nullptr) return;
    const Rect rect = picture_rect(picture.size(), {surface->w, surface->h}, shape_);
    const bool everything = redraw_all_ || surface != surface_ || rect != picture_;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (everything) {
        // The bars around the picture; the picture itself is drawn over its place.
        const int below = rect.y + rect.height, right = rect.x + rect.width;
        const SDL_Rect bars[] = {{0, 0, surface->w, rect.y},
                                 {0, below, surface->w, surface->h - below},
                                 {0, rect.y, rect.x, rect.height},
                                 {right, rect.y, surface->w - right, rect.height}};
        for (const SDL_Rect& bar : bars) fill_black(surface, bar);
        surface_ = surface;
        picture_ = rect;
        redraw_all_ = false;
    }
    whole_window_ = whole_window_ || everything || !changed;
    if (rect.width > 0 && rect.height > 0) {
        auto* origin = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                   ptrdiff_t(rect.y) * surface->pitch) +
                       rect.x;
        for (const RowRun& run :
             scaler_.draw(picture.pixels(), picture.size(), {rect.width, rect.height}, origin,
                          surface->pitch / 4, everything)) {
            drawn_.push_back({rect.x, rect.y + run.first, rect.width, run.count});
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

double SurfaceDrawing::present() {
    const auto before = std::chrono::steady_clock::now();
    if (whole_window_) {
        SDL_UpdateWindowSurface(window_);
    } else if (!drawn_.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, drawn_.data(), static_cast<int>(drawn_.size()));
    }
    whole_window_ = false;
    drawn_.clear();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
}

}  // namespace retrace::host::window
