// The window and what it shows: one SDL window and the picture of the current refresh
// scaled into it (host/display/scaling.h says where and how), drawn by a graphics
// processor through an SDL renderer, or by the processor (host/window/drawing_choice).
#pragma once

#include <optional>
#include <string>

#include <SDL.h>

#include "host/display/processor_scaler.h"
#include "host/display/scaling.h"
#include "host/display/scaling_mode.h"
#include "host/display/screen_picture.h"
#include "host/run/refusal.h"
#include "host/window/surface_drawing.h"

namespace retrace::host::window {

struct PresenterSettings {
    Scaling scaling = Scaling::sharp;
    PictureShape shape;
    bool fullscreen = false;
};

class Presenter {
public:
    explicit Presenter(const PresenterSettings& settings) : settings_(settings) {}
    // Opens the window on the first display at its first size, before anything else is
    // asked of it; SDL's video must be initialised. Why not, when the window or its
    // renderer cannot be made.
    std::optional<Refusal> open();
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Draws the picture (uploaded again when `changed` or after a mode change) for the
    // next present.
    void draw(const ScreenPicture& picture, bool changed);
    // Shows what was drawn. Returns the seconds the present waited, which are the wait
    // for the monitor's blank when the renderer is synchronised with it.
    double present();

    void toggle_fullscreen();
    // "retrace", or "retrace: STATE" when the emulated PC is paused or runs fast.
    void set_state(const std::string& state);
    // Whether presents wait for the monitor's blank, where the renderer can (a graphics
    // processor's, with the monitor's rate known).
    void wait_for_monitor(bool wait);
    // The window's pixels or the renderer's were lost, or the window changed size
    // (exposed, resized, render targets reset): the next show draws all of it.
    void redraw_all();

    // The refresh rate of the monitor the window is on; 0 when it does not say.
    double monitor_hz() const;
    uint32_t window_id() const;
    // What draws the window: "opengl renderer", "software renderer", "window surface".
    std::string drawing_name() const;

private:
    // The processor draws: into the window's own pixels for sharp scaling, otherwise
    // with SDL's software renderer.
    void draw_on_processor();
    std::string renderer_name() const;
    SDL_Texture* scale_on_renderer(const ScreenPicture& picture, bool changed, Rect rect);
    void upload(const ScreenPicture& picture);
    // Sharp scaling's whole-number nearest enlargement, made again only when the
    // picture or its size changed; the texture to fit linearly into `picture`.
    SDL_Texture* prescale(Rect picture);

    PresenterSettings settings_;
    SDL_Window* window_ = nullptr;
    SDL_Rect windowed_{};                    // the window's place and size out of full screen
    std::optional<SurfaceDrawing> surface_;  // the processor's sharp scaling
    SDL_Renderer* renderer_ = nullptr;       // or a renderer
    SDL_Texture* source_ = nullptr;          // the picture at its own resolution
    SDL_Texture* prescaled_ = nullptr;       // sharp scaling's whole-number enlargement
    Size source_size_{};
    Size prescaled_size_{};
    bool prescaled_current_ = false;
    bool render_targets_ = false;
    bool synchronised_ = false;  // the renderer was made to wait for the monitor
};

}  // namespace retrace::host::window
