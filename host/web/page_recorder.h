// A run for the page's video: every refresh's picture handed on as it ends, with its
// number and emulated time, as fast as the machine goes. Nothing is paced or left out:
// the video has a frame for every refresh the display showed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/display/screen_picture.h"
#include "pc/machine.h"

namespace retrace::host::web {

class PageRecorder final : public pc::Observer {
public:
    // rgba: width x height pixels, 4 bytes each; seconds: the refresh's end.
    using Frame = std::function<void(const uint8_t* rgba, int width, int height, uint64_t refresh,
                                     double seconds)>;
    PageRecorder(pc::TextFont font, Frame frame);

    void on_refresh(pc::Machine& machine, uint64_t number) override;

private:
    ScreenPicture picture_;
    std::vector<uint8_t> rgba_;
    Frame frame_;
};

}  // namespace retrace::host::web
