#include "host/window/display_loss.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <utility>

namespace retrace::host::window {
namespace {

// Xlib's handlers are the process's own, with no place for a context: one DisplayLoss
// at a time.
std::function<void(const std::string&)> window_lost_call;
std::function<void(const std::string&)> connection_lost_call;
bool window_lost_said = false;

// Only the first failure counts; the requests that follow it fail the same way.
int on_request_failed(Display* display, XErrorEvent* event) {
    if (window_lost_said || !window_lost_call) return 0;
    window_lost_said = true;
    char text[160] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    window_lost_call(std::string("the window is gone: a request to the display failed (") + text +
                     ")");
    return 0;
}

int on_connection_lost(Display* display) {
    const char* name = DisplayString(display);
    if (connection_lost_call) {
        connection_lost_call(std::string("the connection to the display ") +
                             (name != nullptr ? name : "") + " was lost");
    }
    // Xlib ends the program when this returns; the call above was to do so itself.
    std::_Exit(EXIT_FAILURE);
}

XErrorHandler previous_error_handler = nullptr;
XIOErrorHandler previous_io_error_handler = nullptr;

}  // namespace

DisplayLoss::DisplayLoss(std::function<void(const std::string&)> window_lost,
                         std::function<void(const std::string&)> connection_lost) {
    window_lost_call = std::move(window_lost);
    connection_lost_call = std::move(connection_lost);
    window_lost_said = false;
    previous_error_handler = XSetErrorHandler(on_request_failed);
    previous_io_error_handler = XSetIOErrorHandler(on_connection_lost);
}

DisplayLoss::~DisplayLoss() {
    XSetErrorHandler(previous_error_handler);
    XSetIOErrorHandler(previous_io_error_handler);
    window_lost_call = nullptr;
    connection_lost_call = nullptr;
}

}  // namespace retrace::host::window
