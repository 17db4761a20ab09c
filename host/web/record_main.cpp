// The video's module, loaded at the first video (host/web/page/video.js): the page's
// machine and intro again, playing a run as fast as it goes and handing every refresh
// and its sound to the page's encoders. It is a module of its own so that the page's
// first load does not carry it.
#include <emscripten.h>

#include <vector>

#include "host/web/page_host.h"
#include "host/web/page_recorder.h"
#include "host/web/page_run.h"
#include "pc/machine.h"
#include "runner/intro.h"

namespace {

// The refresh, taken by the video's encoder; the wait is its room to take more. A
// recording that is done or cancelled never comes back from it.
EM_ASYNC_JS(void, page_record_frame,
            (const uint8_t* rgba, int width, int height, double refresh, double seconds), {
                await Module.page.frame(HEAPU8.subarray(rgba, rgba + width * height * 4), width,
                                        height, refresh, seconds);
            });

}  // namespace

extern "C" {

// Plays the intro as the page's page_run does, with the same image (none: the stored
// one, or with showcase the showcase's), sound offer and keys, at the VGA's own rate,
// every refresh to page.frame and the sound to page.audio, until the intro returns to
// DOS or the page stops answering.
EMSCRIPTEN_KEEPALIVE int record_run(const uint8_t* image, int image_size, int showcase,
                                    int offer_sound, const char* keys) {
    const std::vector<retrace::host::web::KeyHold> holds =
        retrace::host::web::parse_key_holds(keys).value_or(
            std::vector<retrace::host::web::KeyHold>{});
    retrace::host::web::PageRecorder recorder(
        retrace::host::web::page_font(),
        [](const uint8_t* rgba, int width, int height, uint64_t refresh, double seconds) {
            page_record_frame(rgba, width, height, static_cast<double>(refresh), seconds);
        });
    retrace::pc::Machine machine(
        retrace::pc::MachineConfig{},
        retrace::host::web::run_image(image, image_size, showcase != 0, offer_sound != 0));
    machine.add_observer(&recorder);
    retrace::host::web::schedule_key_holds(machine, holds, nullptr);
    const retrace::host::web::PageSound sound(machine);
    retrace::run_intro(machine);
    retrace::host::web::tell_ended(machine.return_code());
    return machine.return_code();
}

}  // extern "C"
