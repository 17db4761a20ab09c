#include "host/web/page_run.h"

#include <emscripten.h>

#include <algorithm>
#include <span>
#include <string>

#include "host/run/refusal.h"
#include "host/web/page_assets.h"
#include "model/image_layout.h"

namespace retrace::host::web {

namespace {

EM_JS(void, page_audio, (const float* samples, int count),
      { Module.page.audio(HEAPF32.slice(samples >> 2, (samples >> 2) + count)); });
EM_JS(void, page_say, (const char* text, int length),
      { Module.page.say(UTF8ToString(text, length)); });
EM_JS(void, page_ended, (int code), { Module.page.ended(code); });

// The sound menu's first answer, IRQ 7: what the page stores in its copy of an image to
// offer sound with it.
constexpr uint8_t kSoundOfferedIrq = 7;

}  // namespace

std::vector<uint8_t> run_image(const uint8_t* image, int image_size, bool showcase,
                               bool offer_sound) {
    std::vector<uint8_t> bytes;
    if (image) {
        bytes.assign(image, image + image_size);
    } else {
        const std::span<const uint8_t> stored = page_image();
        bytes.assign(stored.begin(), stored.end());
        if (showcase) {
            for (const ImagePatch& patch : page_showcase_patches())
                bytes[patch.offset] = patch.value;
        }
    }
    if (offer_sound) bytes[layout::kSoundIrq] = kSoundOfferedIrq;
    return bytes;
}

pc::TextFont page_font() {
    pc::TextFont font;
    const std::span<const uint8_t> rows = page_font_rows();
    std::copy(rows.begin(), rows.end(), font.rows.begin());
    return font;
}

PageSound::PageSound(pc::Machine& machine)
    : sink_([](std::span<const float> samples) {
          page_audio(samples.data(), static_cast<int>(samples.size()));
      }),
      driver_(sink_, [](const std::string& reason) {
          const std::string line = said(Refusal{reason});
          page_say(line.data(), static_cast<int>(line.size()));
      }) {
    machine.set_sound_driver(&driver_);
}

void tell_ended(int code) { page_ended(code); }

}  // namespace retrace::host::web
