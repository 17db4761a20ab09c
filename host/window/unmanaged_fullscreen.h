// Full screen where no window manager makes it so. SDL asks the window manager for full
// screen (EWMH's _NET_WM_STATE_FULLSCREEN) and takes the desktop's size for the window's
// at once; an X server without a window manager (Xvfb, a kiosk's bare server) leaves the
// window where it was and as large as it was, so the picture, laid out for the desktop,
// is cut to the window. There the window is moved and sized by the program itself.
#pragma once

#include <SDL.h>

namespace retrace::host::window {

// Where no window manager says it is there (_NET_SUPPORTING_WM_CHECK on the root
// window), puts the X window over the whole display in full screen, and back at
// `windowed`, its place and size before, out of it. Elsewhere, and off X11, does nothing.
void follow_fullscreen(SDL_Window* window, const SDL_Rect& windowed);

}  // namespace retrace::host::window
