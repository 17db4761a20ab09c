#include "host/window/unmanaged_fullscreen.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace retrace::host::window {
namespace {

// An EWMH window manager names its check window on the root window.
bool window_manager_present(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* value = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &items, &left, &value);
    const bool present = status == Success && type == XA_WINDOW && items == 1;
    if (value != nullptr) XFree(value);
    return present;
}

}  // namespace

void follow_fullscreen(SDL_Window* window, const SDL_Rect& windowed) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    if (window_manager_present(display)) return;
    SDL_Rect place = windowed;
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
        const int index = SDL_GetWindowDisplayIndex(window);
        if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &place) != 0) return;
    }
    if (place.w <= 0 || place.h <= 0) return;
    XMoveResizeWindow(display, info.info.x11.window, place.x, place.y,
                      static_cast<unsigned>(place.w), static_cast<unsigned>(place.h));
    XRaiseWindow(display, info.info.x11.window);
    XFlush(display);
}

}  // namespace retrace::host::window
