// The intro in a browser: the module's entry points and the page's side of a run. The
// intro runs in its blocking style; the build's ASYNCIFY lets the wait for an
// animation frame give the browser its turn and come back with the stack as it was, so
// the page stays responsive while the intro waits for a retrace or a key.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/display/scaling.h"
#include "host/run/refusal.h"
#include "host/trace/pass_recorder.h"
#include "host/web/page_assets.h"
#include "host/web/page_host.h"
#include "host/web/page_run.h"
#include "image/image.h"
#include "model/image_layout.h"
#include "pc/machine.h"
#include "runner/intro.h"

namespace {

// The page's functions (host/web/page/page.js), reached through the module object.
EM_JS(double, page_wall_ms, (), { return performance.now(); });
EM_JS(void, page_draw, (const uint8_t* rgba, int width, int height),
      { Module.page.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });
EM_ASYNC_JS(double, page_next_frame, (double due_ms),
            { return await Module.page.nextFrame(due_ms); });
EM_JS(void, page_trace_line, (const char* text, int length),
      { Module.page.traceLine(UTF8ToString(text, length)); });
EM_JS(void, page_paused, (const char* text, int length),
      { Module.page.paused(UTF8ToString(text, length)); });
EM_JS(void, page_key_sent, (const char* code, int length, int down, double seconds),
      { Module.page.keySent(UTF8ToString(code, length), down, seconds); });
EM_JS(void, page_run_state, (const char* text, int length, double refresh),
      { Module.page.runState(UTF8ToString(text, length), refresh); });
EM_JS(void, page_mode_set, (int mode), { Module.page.modeSet(mode); });

class BrowserSide final : public retrace::host::web::PageSide {
public:
    double wall_seconds() override { return page_wall_ms() / 1000; }
    void draw(const uint8_t* rgba, int width, int height) override {
        page_draw(rgba, width, height);
    }
    double next_frame(double due) override { return page_next_frame(due * 1000) / 1000; }
    void trace_line(std::string_view line) override {
        page_trace_line(line.data(), static_cast<int>(line.size()));
    }
    void paused(std::string_view moment) override {
        page_paused(moment.data(), static_cast<int>(moment.size()));
    }
    void key_sent(std::string_view code, bool down, double emulated_seconds) override {
        page_key_sent(code.data(), static_cast<int>(code.size()), down ? 1 : 0, emulated_seconds);
    }
    void run_state(std::string_view state, uint64_t refresh) override {
        page_run_state(state.data(), static_cast<int>(state.size()), static_cast<double>(refresh));
    }
    void mode_set(uint8_t mode) override { page_mode_set(mode); }
};

BrowserSide side;
std::unique_ptr<retrace::host::web::PageHost> page_host;
std::string message;
std::array<int, 6> fit{};
std::array<int, 6> frame{};

}  // namespace

extern "C" {

// Plays the intro once, image_size bytes at image (none: the stored image, or with
// showcase the showcase image): returns after its exit to DOS. monitor_hz: the rate the
// page's animation frames come at; emulated_hz: the display's rate (0: the VGA's own),
// when it is the monitor's every refresh is shown. pause_at: a moment as `--pause-at`
// names it, or empty. trace: every pass and event to the page's trace. offer_sound: the
// run's copy of the image offers sound (its sound menu is shown), as --sound. keys: keys
// held at emulated times, as parse_key_holds reads them (the page has checked them).
EMSCRIPTEN_KEEPALIVE int page_run(const uint8_t* image, int image_size, int showcase,
                                  double monitor_hz, double emulated_hz, const char* pause_at,
                                  int trace, int offer_sound, const char* keys) {
    const retrace::pc::TextFont font = retrace::host::web::page_font();
    retrace::host::web::PageRunOptions options;
    options.monitor_hz = emulated_hz > 0 ? 0 : monitor_hz;
    options.pause_at = retrace::host::web::parse_pause_moment(pause_at);
    options.trace = trace != 0;
    options.keys = retrace::host::web::parse_key_holds(keys).value_or(
        std::vector<retrace::host::web::KeyHold>{});
    page_host = std::make_unique<retrace::host::web::PageHost>(side, font, options);

    retrace::pc::MachineConfig config;
    config.refresh_hz = emulated_hz;
    retrace::pc::Machine machine(
        config, retrace::host::web::run_image(image, image_size, showcase != 0, offer_sound != 0));
    machine.add_observer(page_host.get());
    page_host->schedule_keys(machine);
    const retrace::host::web::PageSound sound(machine);
    retrace::run_intro(machine);
    retrace::host::web::tell_ended(machine.return_code());
    return machine.return_code();
}

// Why the file `name` of file_size bytes, whose first byte_count bytes are at bytes, is
// not an intro image the intro can run, in the command line's words ("retrace: NAME:
// ..."), or nothing (a null pointer) when it is one.
EMSCRIPTEN_KEEPALIVE const char* page_check_image(const uint8_t* bytes, int byte_count,
                                                  double file_size, const char* name) {
    const std::span<const uint8_t> image(bytes, size_t(byte_count));
    if (file_size != retrace::layout::kSize || image.size() != retrace::layout::kSize) {
        const auto size = static_cast<unsigned long long>(file_size);
        message =
            retrace::host::said({retrace::image::describe_wrong_size(name, std::to_string(size))});
    } else if (const std::optional<retrace::image::Problem> problem =
                   retrace::image::check_image(image)) {
        message = retrace::host::said({retrace::image::describe_problem(name, *problem)});
    } else {
        return nullptr;
    }
    return message.c_str();
}

// The stored image's bytes (108,944), for the editor to start from.
EMSCRIPTEN_KEEPALIVE const uint8_t* page_stored_image() {
    return retrace::host::web::page_image().data();
}

// Whether the text is keys as ?keys= gives them (parse_key_holds).
EMSCRIPTEN_KEEPALIVE int page_keys_valid(const char* keys) {
    return retrace::host::web::parse_key_holds(keys).has_value() ? 1 : 0;
}

// Whether the image (none: the stored one) offers sound, or is made to: its menu will
// ask for a card.
EMSCRIPTEN_KEEPALIVE int page_offers_sound(const uint8_t* image, int offer_sound) {
    return offer_sound != 0 ||
           (image ? image : retrace::host::web::page_image().data())[retrace::layout::kSoundIrq] !=
               0;
}

// The picture on the page as a PNG of it holds it, for saving: the refresh it shows
// (0: nothing shown yet), width, height, whether it is the text screen (then pixels
// holds RGB, 3 bytes each) or mode 13h (palette indices, and the palette's 768 bytes),
// and the addresses of pixels and palette, at the address returned.
EMSCRIPTEN_KEEPALIVE const int* page_frame() {
    frame = {};
    if (!page_host || page_host->shown_refresh() == 0) return frame.data();
    const retrace::host::ScreenPicture& picture = page_host->picture();
    const bool text = picture.text_mode();
    const std::span<const uint8_t> pixels = text ? picture.text_rgb() : picture.framebuffer();
    frame = {static_cast<int>(page_host->shown_refresh()),
             picture.size().width,
             picture.size().height,
             text ? 1 : 0,
             static_cast<int>(reinterpret_cast<uintptr_t>(pixels.data())),
             text ? 0 : static_cast<int>(reinterpret_cast<uintptr_t>(picture.palette().data()))};
    return frame.data();
}

// What the page does with a key itself (host::Shortcut): 0 none, the PC's;
// 1 full screen on or off; 2 the browser's; 3 pause, 4 step, 5 fast: the host's, for
// page_host_key.
static_assert(static_cast<int>(retrace::host::Shortcut::toggle_fullscreen) == 1 &&
              static_cast<int>(retrace::host::Shortcut::browser) == 2 &&
              static_cast<int>(retrace::host::Shortcut::pause) == 3 &&
              static_cast<int>(retrace::host::Shortcut::step) == 4 &&
              static_cast<int>(retrace::host::Shortcut::fast) == 5);
EMSCRIPTEN_KEEPALIVE int page_key_role(const char* code, int alt) {
    return static_cast<int>(retrace::host::web::page_key(code, alt != 0));
}

EMSCRIPTEN_KEEPALIVE void page_key(const char* code, int down) {
    if (page_host) page_host->key(code, down != 0);
}

EMSCRIPTEN_KEEPALIVE void page_host_key(int role, int down) {
    if (page_host) page_host->host_key(static_cast<retrace::host::Shortcut>(role), down != 0);
}

EMSCRIPTEN_KEEPALIVE void page_release_keys() {
    if (page_host) page_host->release_keys();
}

// The CRC-32 of count bytes at bytes, for the page's PNG files (host/web/page/png_file.js).
EMSCRIPTEN_KEEPALIVE uint32_t page_crc32(const uint8_t* bytes, int count) {
    return retrace::host::crc32_of({bytes, static_cast<size_t>(count)});
}

EMSCRIPTEN_KEEPALIVE void page_set_monitor_hz(double hz) {
    if (page_host) page_host->set_monitor_hz(hz);
}

// Where a width x height picture goes in an area of the page, as the window places it
// (4:3, centred), and sharp scaling's whole-number prescale: x, y, width, height, then
// the factors across and down, at the address returned.
EMSCRIPTEN_KEEPALIVE const int* page_fit(int width, int height, int area_width, int area_height) {
    const retrace::host::Size source{width, height};
    const retrace::host::Rect rect =
        retrace::host::picture_rect(source, {area_width, area_height}, {});
    const retrace::host::Size prescale = retrace::host::sharp_prescale(source, rect);
    fit = {rect.x, rect.y, rect.width, rect.height, prescale.width, prescale.height};
    return fit.data();
}

}  // extern "C"
