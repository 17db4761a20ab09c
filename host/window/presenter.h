// The window and what it shows: one SDL window, its renderer, and the picture of the
// current refresh scaled into it (host/scaling.h says where and how).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <SDL.h>

#include "host/processor_scaler.h"
#include "host/scaling.h"
#include "host/scaling_mode.h"
#include "host/screen_picture.h"

namespace host::window {

// The window or its renderer could not be made.
struct WindowError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PresenterSettings {
    Scaling scaling = Scaling::sharp;
    PictureShape shape;
    bool fullscreen = false;
};

class Presenter {
public:
    // Opens the window on the first display at its first size. SDL's video must be
    // initialised; throws WindowError when the window or renderer cannot be made.
    explicit Presenter(const PresenterSettings& settings);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Draws the picture (uploaded again when `changed` or after a mode change) and
    // presents it. Returns the seconds the present waited, which are the wait for the
    // monitor's blank when the renderer is synchronised with it.
    double show(const ScreenPicture& picture, bool changed);

    void toggle_fullscreen();
    // Render targets were lost (SDL_RENDER_TARGETS_RESET): the enlargement is drawn again.
    void contents_lost();

    // The refresh rate of the monitor the window is on; 0 when it does not say.
    double monitor_hz() const;
    uint32_t window_id() const;
    std::string renderer_name() const;

private:
    void replace_with_software_renderer();
    // The picture scaled into `rect`'s size, as a texture to copy there.
    SDL_Texture* scale_on_renderer(const ScreenPicture& picture, bool changed, Rect rect);
    SDL_Texture* scale_on_processor(const ScreenPicture& picture, bool changed, Rect rect);
    void upload(const ScreenPicture& picture);
    // Sharp scaling's whole-number nearest enlargement, made again only when the
    // picture or its size changed; the texture to fit linearly into `picture`.
    SDL_Texture* prescale(Rect picture);

    PresenterSettings settings_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* source_ = nullptr;     // the picture at its own resolution
    SDL_Texture* prescaled_ = nullptr;  // sharp scaling's whole-number enlargement
    Size source_size_{};
    Size prescaled_size_{};
    bool prescaled_current_ = false;
    bool render_targets_ = false;
    // Sharp scaling in SDL's software renderer is done here (host/window/processor_scaler).
    bool processor_scaling_ = false;
    SDL_Texture* scaled_ = nullptr;  // the picture at its size in the window
    Size scaled_size_{};
    Size taps_source_{};
    std::vector<Tap> column_taps_, row_taps_;
    bool scaled_current_ = false;
};

}  // namespace host::window
