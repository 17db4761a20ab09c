#include "host/headless_run.h"

#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "host/dumps.h"
#include "host/key_script.h"
#include "host/run_watcher.h"
#include "host/trace_writer.h"
#include "image/embedded_image.h"
#include "image/image.h"
#include "pc/machine.h"
#include "runner/image_layout.h"
#include "runner/intro.h"

namespace host {
namespace {

struct LoadedImage {
    std::vector<uint8_t> bytes;  // empty for the embedded image
    std::string name;

    std::span<const uint8_t> view() const {
        return bytes.empty() ? image::embedded_image() : std::span<const uint8_t>(bytes);
    }
};

std::optional<LoadedImage> load_image(const RunOptions& options, std::ostream& err) {
    LoadedImage image;
    if (!options.image_path) {
        image.name = "the built-in image";
    } else {
        image.name = *options.image_path;
        try {
            image.bytes = image::read_image_file(image.name);
        } catch (const image::ImageError& error) {
            err << "retrace: " << error.what() << "\n";
            return std::nullopt;
        }
        if (std::optional<image::Problem> problem = image::check_image(image.bytes)) {
            err << "retrace: " << image::describe_problem(image.name, *problem) << "\n";
            return std::nullopt;
        }
    }
    const uint8_t sound_irq = image.view()[retrace::image::kSoundIrq];
    if (sound_irq != 0) {
        err << "retrace: " << image.name << ": SoundIrq is " << int{sound_irq}
            << "; sound is not built into this version yet, so SoundIrq must be 0\n";
        return std::nullopt;
    }
    return image;
}

}  // namespace

int run_headless(const RunOptions& options, std::ostream& out, std::ostream& err) {
    std::optional<LoadedImage> image = load_image(options, err);
    if (!image) return kExitUsage;

    std::unique_ptr<Dumper> dumper;
    if (options.dump_dir) {
        if (std::optional<std::string> problem = check_dump_folder(*options.dump_dir)) {
            err << "retrace: " << *problem << "\n";
            return kExitUsage;
        }
        std::optional<pc::TextFont> font;
        if (shows_text_screen(options.dump_moments)) {
            try {
                font = pc::load_psf_font(options.font_path);
            } catch (const pc::FontError& error) {
                err << "retrace: " << error.what() << "\n";
                return kExitUsage;
            }
        }
        dumper = std::make_unique<Dumper>(*options.dump_dir, options.dump_moments, std::move(font));
    }

    // Opened last, so that a problem found earlier leaves no empty trace behind.
    std::unique_ptr<TraceWriter> trace;
    if (options.trace_path) {
        try {
            trace = std::make_unique<TraceWriter>(*options.trace_path);
        } catch (const TraceError& error) {
            err << "retrace: " << error.what() << "\n";
            return kExitUsage;
        }
    }

    pc::MachineConfig config;
    config.refresh_hz = options.refresh_hz;
    pc::Machine machine(config, image->view());
    const pc::Time limit = pc::from_seconds(options.max_seconds);
    machine.set_time_limit(limit);

    KeyScript keys(options.presses, options.holds);
    keys.schedule_timed(machine);
    RunWatcher watcher;
    machine.add_observer(&watcher);
    machine.add_observer(&keys);
    if (trace) machine.add_observer(trace.get());
    if (dumper) machine.add_observer(dumper.get());

    int exit_code = 0;
    try {
        retrace::run_intro(machine);
        if (machine.exited()) {
            exit_code = machine.return_code();
        } else {
            err << "retrace: the intro returned without ending the program\n";
            exit_code = kExitMachineFault;
        }
    } catch (const pc::RunStopped& stop) {
        // A run stopped at its limit stands at the limit; a fault happens before it.
        if (!machine.exited() && machine.now() >= limit) {
            err << "retrace: stopped after " << options.max_seconds << " emulated seconds (--max-seconds): " << describe_wait(watcher.progress(machine)) << "\n";
            exit_code = kExitTimeLimit;
        } else {
            err << "retrace: " << stop.what() << "\n";
            exit_code = kExitMachineFault;
        }
    }

    bool all_written = true;
    if (trace && !trace->finish()) {
        err << "retrace: could not write all of the trace to " << trace->path() << "\n";
        all_written = false;
    }
    if (dumper && !dumper->report(out, err)) all_written = false;
    if (!all_written && exit_code == 0) exit_code = kExitWriteFailed;
    return exit_code;
}

}  // namespace host
