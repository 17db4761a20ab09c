#include "host/window/presenter.h"

#include <chrono>
#include <string_view>

#include "host/window/drawing_choice.h"
#include "host/window/unmanaged_fullscreen.h"

namespace retrace::host::window {
namespace {

constexpr const char* kTitle = "retrace";

SDL_Rect sdl_rect(Rect rect) { return {rect.x, rect.y, rect.width, rect.height}; }

Size desktop_size() {
    SDL_Rect bounds{};
    if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0)
        return {bounds.w, bounds.h};
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
        return {mode.w, mode.h};
    return {1024, 768};
}

// An OpenGL renderer whose OpenGL is a software rasteriser, where the drawing choice
// expected a graphics processor, spends far more of the processor on every frame than
// the processor drawing into shared memory itself.
bool draws_in_software(SDL_Renderer* renderer) {
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) return false;  // chosen by the person
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    const std::string_view name = info.name;
    if (name != "opengl" && name != "opengles2") return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* text = get_string(kGlRenderer);
    if (text == nullptr) return false;
    const std::string_view gl_renderer = reinterpret_cast<const char*>(text);
    for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
        if (gl_renderer.find(software) != std::string_view::npos) return true;
    }
    return false;
}

int software_renderer_index() {
    for (int index = 0; index < SDL_GetNumRenderDrivers(); ++index) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(index, &info) == 0 && std::string_view(info.name) == "software")
            return index;
    }
    return -1;
}

}  // namespace

void Presenter::draw_on_processor() {
    // The window's pixels go to the display through shared memory, not OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (settings_.scaling == Scaling::sharp) {
        surface_.emplace(window_, settings_.shape);
        if (surface_->open()) return;
        surface_.reset();
    }
    const int index = software_renderer_index();
    if (index >= 0) renderer_ = SDL_CreateRenderer(window_, index, SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
}

std::string Presenter::renderer_name() const {
    SDL_RendererInfo info{};
    if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &info) != 0) return "unknown";
    return info.name;
}

std::string Presenter::drawing_name() const {
    return surface_ ? "window surface" : renderer_name() + " renderer";
}

std::optional<Refusal> Presenter::open() {
    const PresenterSettings& settings = settings_;
    const Size size = initial_window_size(desktop_size(), settings.shape);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                               size.height, flags);
    if (window_ == nullptr) return Refusal{std::string("cannot open a window: ") + SDL_GetError()};
    SDL_Rect display{};
    SDL_GetDisplayBounds(0, &display);
    windowed_ = {display.x + (display.w - size.width) / 2,
                 display.y + (display.h - size.height) / 2, size.width, size.height};
    if (settings.fullscreen) follow_fullscreen(window_, windowed_);
    if (choose_drawing(drawing_facts(window_)) == Drawing::processor) {
        draw_on_processor();
    } else {
        // Synchronised with the monitor, a present waits for its blank, which tells the
        // pacing where the monitor's refreshes fall.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ != nullptr && draws_in_software(renderer_)) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            draw_on_processor();
        }
    }
    if (!surface_ && renderer_ == nullptr) {
        const std::string reason = SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return Refusal{"cannot draw in the window: " + reason};
    }
    SDL_SetWindowMinimumSize(window_, 160, 120);
    if (surface_) return std::nullopt;
    // Without the monitor's rate the pacing cannot tell which refreshes it shows, so
    // presents do not wait for it, and it keeps the last one at each of its blanks.
    if (monitor_hz() == 0) SDL_RenderSetVSync(renderer_, 0);
    SDL_RendererInfo info{};
    synchronised_ =
        SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    render_targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return std::nullopt;
}

Presenter::~Presenter() {
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    if (source_ != nullptr) SDL_DestroyTexture(source_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void Presenter::upload(const ScreenPicture& picture) {
    const Size size = picture.size();
    if (source_ == nullptr || size != source_size_) {
        if (source_ != nullptr) SDL_DestroyTexture(source_);
        source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    size.width, size.height);
        source_size_ = size;
    }
    if (source_ == nullptr) return;
    SDL_UpdateTexture(source_, nullptr, picture.pixels().data(), size.width * 4);
    prescaled_current_ = false;
}

void Presenter::draw(const ScreenPicture& picture, bool changed) {
    if (surface_) {
        surface_->draw(picture, changed);
        return;
    }
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const Rect rect = picture_rect(picture.size(), {width, height}, settings_.shape);
    // The picture is scaled into its own texture first, so that the window's own
    // drawing is not split by a change of target.
    SDL_Texture* shown = scale_on_renderer(picture, changed, rect);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    if (shown != nullptr && rect.width > 0) {
        const SDL_Rect destination = sdl_rect(rect);
        SDL_RenderCopy(renderer_, shown, nullptr, &destination);
    }
}

double Presenter::present() {
    if (surface_) return surface_->present();
    const auto before = std::chrono::steady_clock::now();
    SDL_RenderPresent(renderer_);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
}

SDL_Texture* Presenter::scale_on_renderer(const ScreenPicture& picture, bool changed, Rect rect) {
    if (changed || source_ == nullptr || picture.size() != source_size_) upload(picture);
    if (source_ == nullptr) return nullptr;
    switch (settings_.scaling) {
        case Scaling::nearest:
            SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
            return source_;
        case Scaling::smooth: SDL_SetTextureScaleMode(source_, SDL_ScaleModeLinear); return source_;
        case Scaling::sharp: return prescale(rect);
    }
    return source_;
}

SDL_Texture* Presenter::prescale(Rect picture) {
    const Size factors = sharp_prescale(source_size_, picture);
    const Size prescaled{source_size_.width * factors.width, source_size_.height * factors.height};
    if (!render_targets_ || prescaled == source_size_) {
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeLinear);
        return source_;
    }
    if (prescaled_ == nullptr || prescaled != prescaled_size_) {
        if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
        prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                       prescaled.width, prescaled.height);
        prescaled_size_ = prescaled;
        prescaled_current_ = false;
        if (prescaled_ == nullptr) {
            render_targets_ = false;
            SDL_SetTextureScaleMode(source_, SDL_ScaleModeLinear);
            return source_;
        }
        SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    }
    if (!prescaled_current_) {
        SDL_SetRenderTarget(renderer_, prescaled_);
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
        SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
        prescaled_current_ = true;
    }
    return prescaled_;
}

void Presenter::redraw_all() {
    if (surface_) surface_->redraw_all();
    prescaled_current_ = false;
}

void Presenter::toggle_fullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!fullscreen) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    follow_fullscreen(window_, windowed_);
}

void Presenter::set_state(const std::string& state) {
    SDL_SetWindowTitle(window_,
                       state.empty() ? kTitle : (std::string(kTitle) + ": " + state).c_str());
}

void Presenter::wait_for_monitor(bool wait) {
    if (renderer_ != nullptr && synchronised_) SDL_RenderSetVSync(renderer_, wait ? 1 : 0);
}

double Presenter::monitor_hz() const {
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

uint32_t Presenter::window_id() const { return SDL_GetWindowID(window_); }

}  // namespace retrace::host::window
