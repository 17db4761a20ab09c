// The window's display lost. Xlib ends the program when its connection to the X server
// breaks (the server gone, the client killed from outside) and, by default, when a
// request fails, as every request does once another client has destroyed the window:
// either way mid-write. While a DisplayLoss lives, a failed request calls window_lost,
// for the run to stop at its next refresh as for a signal; a broken connection, after
// which Xlib lets no program go on, calls connection_lost, which is to finish the run's
// outputs and end the program itself.
#pragma once

#include <functional>
#include <string>

namespace retrace::host::window {

class DisplayLoss {
public:
    // Each is called with what happened, in words.
    DisplayLoss(std::function<void(const std::string&)> window_lost,
                std::function<void(const std::string&)> connection_lost);
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;
};

}  // namespace retrace::host::window
