#include "host/web/page_recorder.h"

#include "host/web/page_host.h"

namespace retrace::host::web {

PageRecorder::PageRecorder(pc::TextFont font, Frame frame)
    : picture_(std::move(font)), frame_(std::move(frame)) {}

void PageRecorder::on_refresh(pc::Machine& machine, uint64_t number) {
    // An unchanged picture is handed on again: the video has a frame for every refresh.
    if (picture_.take(machine, number) || rgba_.empty()) to_rgba(picture_.pixels(), rgba_);
    const Size size = picture_.size();
    frame_(rgba_.data(), size.width, size.height, number, pc::to_seconds(machine.now()));
}

}  // namespace retrace::host::web
