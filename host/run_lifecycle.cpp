#include "host/run_lifecycle.h"

#include <ostream>

#include "audio/embedded_music.h"
#include "audio/music_player.h"
#include "host/psf_font.h"
#include "image/embedded_image.h"
#include "image/image.h"
#include "model/image_layout.h"
#include "runner/intro.h"

namespace host {
namespace {

bool load_image(const RunOptions& options, PreparedRun& run, std::ostream& err) {
    if (!options.image_path) {
        run.image_name = "the built-in image";
    } else {
        run.image_name = *options.image_path;
        try {
            run.image_bytes = image::read_image_file(run.image_name);
        } catch (const image::ImageError& error) {
            err << "retrace: " << error.what() << "\n";
            return false;
        }
        if (std::optional<image::Problem> problem = image::check_image(run.image_bytes)) {
            err << "retrace: " << image::describe_problem(run.image_name, *problem) << "\n";
            return false;
        }
    }
    return true;
}

// Reads and checks the music; loading it waits for the intro's first driver call.
bool check_music(const RunOptions& options, PreparedRun& run, std::ostream& err) {
    if (!options.music_path && run.image()[retrace::image::kSoundIrq] == 0) return true;
    if (!options.music_path) {
        run.music = RunMusic{{}, "the built-in tune"};
        return true;
    }
    try {
        RunMusic music{audio::read_music_file(*options.music_path), *options.music_path};
        audio::check_music_header(music.file, music.name);
        run.music = std::move(music);
    } catch (const audio::MusicError& error) {
        err << "retrace: " << error.what() << "\n";
        return false;
    }
    return true;
}

// Says once, at the intro's first call to the driver, that the sound it chose is silent.
class SilentSoundNotice final : public pc::Observer {
public:
    SilentSoundNotice(std::string reason, std::ostream& err)
        : reason_(std::move(reason)), err_(err) {}
    void on_event(pc::Machine&, const pc::MachineEvent& event) override {
        if (event.kind != pc::MachineEvent::Kind::sound_call || said_) return;
        err_ << "retrace: sound is on, but " << reason_ << ": the intro runs silent\n";
        said_ = true;
    }

private:
    std::string reason_;
    std::ostream& err_;
    bool said_ = false;
};

}  // namespace

std::span<const uint8_t> RunMusic::bytes() const {
    return file.empty() ? audio::embedded_music() : std::span<const uint8_t>(file);
}

std::span<const uint8_t> PreparedRun::image() const {
    return image_bytes.empty() ? image::embedded_image() : std::span<const uint8_t>(image_bytes);
}

std::optional<PreparedRun> prepare_run(const RunOptions& options, bool display_draws_text,
                                       std::ostream& err) {
    PreparedRun run;
    if (!load_image(options, run, err)) return std::nullopt;
    if (!check_music(options, run, err)) return std::nullopt;

    if (options.dump_dir) {
        if (std::optional<std::string> problem = check_dump_folder(*options.dump_dir)) {
            err << "retrace: " << *problem << "\n";
            return std::nullopt;
        }
    }
    const bool pictures_need_font = options.dump_dir && shows_text_screen(options.dump_moments);
    if (display_draws_text || pictures_need_font) {
        try {
            run.font = load_psf_font(options.font_path);
        } catch (const FontError& error) {
            err << "retrace: " << error.what() << "\n";
            return std::nullopt;
        }
    }
    if (options.dump_dir) {
        run.dumper = std::make_unique<Dumper>(*options.dump_dir, options.dump_moments,
                                              pictures_need_font ? run.font : std::nullopt);
    }

    // The output files last, so that a problem found earlier leaves no empty file behind.
    if (options.audio_out_path) {
        try {
            run.audio_out = std::make_unique<audio::WavWriter>(*options.audio_out_path);
        } catch (const audio::AudioOutputError& error) {
            err << "retrace: " << error.what() << "\n";
            return std::nullopt;
        }
    }
    if (options.trace_path) {
        try {
            run.trace = std::make_unique<TraceWriter>(*options.trace_path);
        } catch (const TraceError& error) {
            err << "retrace: " << error.what() << "\n";
            return std::nullopt;
        }
    }
    return run;
}

int play_intro(pc::Machine& machine, const RunWatcher& watcher, std::optional<double> limit_seconds,
               const std::function<bool()>& host_stopped, std::ostream& err) {
    const pc::Time limit = limit_seconds ? pc::from_seconds(*limit_seconds) : pc::kNever;
    machine.set_time_limit(limit);
    try {
        retrace::run_intro(machine);
        if (machine.exited()) return machine.return_code();
        err << "retrace: the intro returned without ending the program\n";
        return kExitMachineFault;
    } catch (const pc::RunStopped& stop) {
        if (host_stopped && host_stopped()) return 0;
        // A run stopped at its limit stands at the limit; a fault happens before it.
        if (!machine.exited() && limit_seconds && machine.now() >= limit) {
            err << "retrace: stopped after " << *limit_seconds
                << " emulated seconds (--max-seconds): " << describe_wait(watcher.progress(machine))
                << "\n";
            return kExitTimeLimit;
        }
        err << "retrace: " << stop.what() << "\n";
        return kExitMachineFault;
    }
}

void fit_sound_driver(PreparedRun& run, pc::Machine& machine, audio::AudioSink* sink,
                      const std::string& silent_reason, std::ostream& err) {
    if (!run.music) return;
    if (sink == nullptr) {
        // No driver: a driver with nowhere to play changes nothing the intro sees, so its
        // calls reach none, as on a PC without a card, and the music is never loaded.
        run.silent_notice = std::make_unique<SilentSoundNotice>(silent_reason, err);
        machine.add_observer(run.silent_notice.get());
        return;
    }
    run.sound_driver = std::make_unique<MusicOnFirstCall>(
        run.music->bytes(), run.music->name, *sink, [&err](const std::string& reason) {
            err << "retrace: " << reason << ": the intro runs silent\n";
        });
    machine.set_sound_driver(run.sound_driver.get());
}

int finish_run(PreparedRun& run, int exit_code, std::ostream& out, std::ostream& err) {
    bool all_written = true;
    if (run.audio_out && !run.audio_out->finish()) {
        err << "retrace: could not write all of the audio to " << run.audio_out->path() << "\n";
        all_written = false;
    }
    if (run.trace && !run.trace->finish()) {
        err << "retrace: could not write all of the trace to " << run.trace->path() << "\n";
        all_written = false;
    }
    if (run.sound_driver && run.sound_driver->failed()) all_written = false;
    if (run.dumper && !run.dumper->report(out, err)) all_written = false;
    if (!all_written && exit_code == 0) exit_code = kExitWriteFailed;
    return exit_code;
}

}  // namespace host
