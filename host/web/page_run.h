// What a run in the page is made of, alike in the player's module (page_main) and the
// video's (record_main): the run's copy of the image, the text screen's font, and the
// sound, into the page's side of the module (Module.page.audio and .say).
#pragma once

#include <cstdint>
#include <vector>

#include "host/web/page_sound.h"
#include "pc/machine.h"
#include "pc/vga/text_font.h"

namespace retrace::host::web {

// The image given (image_size bytes at image), or the stored one (the showcase's with
// showcase), offering sound when asked, as the command line's --sound: SoundIrq 7.
std::vector<uint8_t> run_image(const uint8_t* image, int image_size, bool showcase,
                               bool offer_sound);

// The console font's glyphs that the page carries.
pc::TextFont page_font();

// The page's sound: the driver fitted into the machine, playing into Module.page.audio,
// and a tune that will not play said in one line through Module.page.say.
class PageSound {
public:
    explicit PageSound(pc::Machine& machine);

private:
    FloatSink sink_;
    PageSoundDriver driver_;
};

// The intro has returned to DOS with this code: Module.page.ended.
void tell_ended(int code);

}  // namespace retrace::host::web
