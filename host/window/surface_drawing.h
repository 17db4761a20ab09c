// The window drawn by the processor straight into its own pixels (SDL's window
// surface, shared memory with the X server), with no renderer: sharp scaling by
// host/display/processor_scaler, which draws again only the rows that changed, and only
// those rows sent to the display.
#pragma once

#include <vector>

#include <SDL.h>

#include "host/display/processor_scaler.h"
#include "host/display/scaling.h"
#include "host/display/screen_picture.h"

namespace retrace::host::window {

class SurfaceDrawing {
public:
    // The window's pixels are its own from here on: no renderer may be made for it.
    explicit SurfaceDrawing(SDL_Window* window, PictureShape shape);

    // Takes the window's pixels. False when the window has none in the picture's
    // format, and then nothing is drawn.
    bool open();

    // Draws the picture where it belongs: what changed since the last draw, or all of
    // it after redraw_all.
    void draw(const ScreenPicture& picture, bool changed);
    // Sends what the last draw drew to the display, or the whole window when it was
    // told nothing changed (it was exposed). Returns the seconds that took.
    double present();

    // The window's pixels are lost or moved (resized, exposed): all of them again.
    void redraw_all() { redraw_all_ = true; }

private:
    SDL_Window* window_;
    PictureShape shape_;
    SharpScaler scaler_;
    SDL_Surface* surface_ = nullptr;  // the surface the last draw drew into
    Rect picture_{};
    bool redraw_all_ = true;
    bool whole_window_ = true;     // the next present sends all of the window
    std::vector<SDL_Rect> drawn_;  // or these rows
};

}  // namespace retrace::host::window
