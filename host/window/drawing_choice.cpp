#include "host/window/drawing_choice.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <SDL_syswm.h>

namespace retrace::host::window {
namespace {

std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// As Mesa reads a boolean from the environment.
bool environment_true(const char* name) {
    const char* value = SDL_getenv(name);
    if (value == nullptr) return false;
    const std::string text = lower_case(value);
    return text == "1" || text == "true" || text == "y" || text == "yes";
}

bool has_render_device() {
    std::error_code error;
    if (std::filesystem::exists("/dev/nvidiactl", error)) return true;
    for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

std::optional<bool> x_direct_rendering(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr) {
        return std::nullopt;
    }
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(info.info.x11.display, extension, &opcode, &event, &error)) return true;
    }
    return false;
}

}  // namespace

Drawing choose_drawing(const DrawingFacts& facts) {
    if (facts.render_driver)
        return lower_case(*facts.render_driver) == "software" ? Drawing::processor
                                                              : Drawing::graphics_processor;
    if (facts.software_gl_asked || !facts.render_device) return Drawing::processor;
    if (facts.x_direct_rendering == false) return Drawing::processor;
    return Drawing::graphics_processor;
}

DrawingFacts drawing_facts(SDL_Window* window) {
    DrawingFacts facts;
    if (const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER); driver != nullptr && *driver)
        facts.render_driver = driver;
    facts.software_gl_asked = environment_true("LIBGL_ALWAYS_SOFTWARE");
    facts.render_device = has_render_device();
    if (facts.render_device) facts.x_direct_rendering = x_direct_rendering(window);
    return facts;
}

}  // namespace retrace::host::window
