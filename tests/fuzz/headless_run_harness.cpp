// A short headless run of a checked image with keys, as `retrace --headless` runs it,
// bounded in emulated time so that one input takes milliseconds. It runs twice: the run
// is deterministic, so the two must record the same passes and events.
//
// The input: one byte of settings (bits 0-2 the number of keys, bit 3 the sound driver
// fitted, bits 4-5 the time limit), two bytes for each key (which key, among the names
// the command line takes; when: bit 7 set, at the start of pass 1 to 128, else at 0 to
// 3.97 emulated seconds in steps of 1/32), then the image's bytes over the stored image.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "audio/embedded_music.h"
#include "audio/module_driver.h"
#include "audio/music_player.h"
#include "host/display/text_screen.h"
#include "host/run/key_names.h"
#include "host/run/key_script.h"
#include "host/run/run_lifecycle.h"
#include "host/run/run_watcher.h"
#include "host/trace/pass_recorder.h"
#include "image/image.h"
#include "pc/machine.h"
#include "pc/vga/text_renderer.h"
#include "tests/fuzz/harnesses.h"

namespace retrace::fuzz {

namespace {

constexpr double kLimitSeconds[] = {0.5, 1.0, 2.0, 3.0};

struct Settings {
    std::vector<host::KeyPress> presses;
    bool sound = false;
    double limit_seconds = 0;
    std::span<const uint8_t> image;
};

Settings settings_of(std::span<const uint8_t> input) {
    Settings settings;
    const uint8_t first = input.empty() ? 0 : input[0];
    const size_t keys = first & 0x07;
    settings.sound = (first & 0x08) != 0;
    settings.limit_seconds = kLimitSeconds[(first >> 4) & 0x03];
    size_t at = 1;
    const std::span<const host::KeyName> names = host::key_names();
    for (size_t k = 0; k < keys && at + 2 <= input.size(); ++k, at += 2) {
        host::KeyPress press{names[input[at] % names.size()].key};
        const uint8_t when = input[at + 1];
        if (when & 0x80) {
            press.pass = (when & 0x7F) + 1u;
        } else {
            press.seconds = when / 32.0;
        }
        settings.presses.push_back(press);
    }
    settings.image = input.subspan(std::min(at, input.size()));
    return settings;
}

// What a run did, to tell one run from another.
struct Digest final : host::RecordListener {
    uint64_t value = 1469598103934665603u;  // FNV-1a
    void add(uint64_t word) {
        for (int i = 0; i < 8; ++i) value = (value ^ ((word >> (8 * i)) & 0xFF)) * 1099511628211u;
    }
    void pass_recorded(pc::Machine&, const host::PassRecord& pass) override {
        add(pass.refresh);
        add(pass.flags);
        add(pass.framebuffer_crc);
        add(pass.palette_crc);
        for (const uint8_t step : pass.steps) add(step);
    }
    void event_recorded(pc::Machine&, const pc::MachineEvent& event,
                        const host::Moment& moment) override {
        add(static_cast<uint64_t>(event.kind));
        add(moment.refresh);
    }
    void exit_hold_recorded(pc::Machine&, const host::Moment& moment) override {
        add(moment.refresh);
    }
};

uint64_t run(const Settings& settings, std::span<const uint8_t> image) {
    static audio::MusicPlayer music =
        std::move(*audio::MusicPlayer::open(audio::embedded_music(), "the built-in tune"));
    pc::Machine machine({}, image);
    host::KeyScript keys(settings.presses, {});
    keys.schedule_timed(machine);
    host::RunWatcher watcher;
    Digest digest;
    host::PassRecorder recorder(digest);
    machine.add_observer(&watcher);
    machine.add_observer(&keys);
    machine.add_observer(&recorder);
    // No sink: the driver answers every call and renders nothing, which keeps a run short.
    audio::ModuleDriver driver(music, nullptr);
    if (settings.sound) machine.set_sound_driver(&driver);

    std::ostringstream err;
    digest.add(
        static_cast<uint64_t>(host::play_intro(machine, watcher, settings.limit_seconds, {}, err)));
    digest.add(err.str().size());

    // The text screen as a picture of it shows it, whatever the run left in text memory.
    static std::vector<uint8_t> rgb(pc::kTextScreenRgbBytes);
    static const pc::TextFont blank_font{};
    pc::render_text_screen(host::text_screen_of(machine, machine.refresh_count()), blank_font, rgb);
    return digest.value;
}

}  // namespace

void run_image_briefly(std::span<const uint8_t> input) {
    const Settings settings = settings_of(input);
    const std::vector<uint8_t> image = image_from(settings.image);
    if (image::check_image(image)) return;
    if (run(settings, image) != run(settings, image)) {
        std::fprintf(stderr, "headless_run: two runs of the same input differ\n");
        std::abort();
    }
}

}  // namespace retrace::fuzz
