// Who draws the window: a graphics processor through one of SDL's accelerated
// renderers, or the processor itself. Chosen before any renderer is made: where OpenGL
// can only be a software rasteriser, creating an OpenGL renderer just to find that out
// costs about 90 ms and 70 MB at every start, and drawing with it costs more than the
// processor drawing into the window's own pixels.
#pragma once

#include <optional>
#include <string>

#include <SDL.h>

namespace retrace::host::window {

enum class Drawing { graphics_processor, processor };

// What the choice looks at.
struct DrawingFacts {
    std::optional<std::string> render_driver;  // SDL_RENDER_DRIVER, the person's own choice
    bool software_gl_asked = false;            // LIBGL_ALWAYS_SOFTWARE set true
    bool render_device = false;                // a DRM render node or NVIDIA's device
    // On X11 only: whether the X server offers direct rendering (DRI3, DRI2 or NVIDIA's
    // GLX), without which its clients' OpenGL draws in software (Xvfb, Xvnc, a remote
    // display).
    std::optional<bool> x_direct_rendering;
};

// A renderer the person named is used, "software" being the processor; otherwise the
// graphics processor only where OpenGL is not asked to draw in software, a graphics
// device is there and, on X11, the server offers direct rendering.
Drawing choose_drawing(const DrawingFacts& facts);

// The facts of this machine and of the display `window` is on.
DrawingFacts drawing_facts(SDL_Window* window);

}  // namespace retrace::host::window
