#include "host/run/run_lifecycle.h"

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <sstream>

#include "audio/embedded_music.h"
#include "audio/music_file.h"
#include "host/display/psf_font.h"
#include "host/run/music_library.h"
#include "host/run/refusal.h"
#include "image/embedded_image.h"
#include "image/image.h"
#include "model/image_layout.h"
#include "output/output_file.h"
#include "runner/intro.h"

namespace retrace::host {
namespace {

// The sound menu's first answer, IRQ 7: what --sound stores in the run's copy.
constexpr uint8_t kSoundOfferedIrq = 7;

std::optional<Refusal> load_image(const RunOptions& options,
                                  const std::vector<uint8_t>* built_image, PreparedRun& run) {
    if (options.assets_dir) {
        run.image_name = "the assets in " + *options.assets_dir;
        if (built_image != nullptr) {
            run.image_bytes = *built_image;
        } else if (std::optional<Refusal> refusal =
                       pack_assets(*options.assets_dir, run.image_bytes)) {
            return refusal;
        }
    } else if (!options.image_path) {
        run.image_name = "the built-in image";
    } else {
        run.image_name = *options.image_path;
        Result<std::vector<uint8_t>> bytes = image::read_image_file(run.image_name);
        if (!bytes) return bytes.refusal();
        run.image_bytes = std::move(*bytes);
        if (std::optional<image::Problem> problem = image::check_image(run.image_bytes))
            return Refusal{image::describe_problem(run.image_name, *problem)};
    }
    if (options.sound) {
        // Only the run's copy in memory: the file, or the embedded image, stays as it is.
        if (run.image_bytes.empty()) {
            const std::span<const uint8_t> embedded = image::embedded_image();
            run.image_bytes.assign(embedded.begin(), embedded.end());
        }
        run.image_bytes[layout::kSoundIrq] = kSoundOfferedIrq;
    }
    return std::nullopt;
}

// Sound options for an image that offers no sound would do nothing: said, with the ways
// to have sound, rather than ignored.
std::optional<Refusal> check_sound_offered(const RunOptions& options, const PreparedRun& run) {
    if (run.image()[layout::kSoundIrq] != 0) return std::nullopt;
    for (const auto& [option, path] : {std::pair{"--music", &options.music_path},
                                       std::pair{"--audio-out", &options.audio_out_path}}) {
        if (!*path) continue;
        return Refusal{std::string(option) + " " + **path + ": " + run.image_name +
                       " offers no sound (its SoundIrq is 0); add --sound to offer it in this "
                       "run, or build an image that does with 'retrace image build "
                       "--sound-irq 7'"};
    }
    return std::nullopt;
}

// Reads and checks the music; loading it waits for the intro's first driver call.
std::optional<Refusal> check_music(const RunOptions& options, PreparedRun& run) {
    if (!options.music_path && run.image()[layout::kSoundIrq] == 0) return std::nullopt;
    if (!options.music_path) {
        run.music = RunMusic{{}, "the built-in tune"};
        return std::nullopt;
    }
    Result<std::vector<uint8_t>> file = audio::read_music_file(*options.music_path);
    if (!file) return file.refusal();
    RunMusic music{std::move(*file), *options.music_path};
    if (std::optional<Refusal> refusal = check_module_header(music.file, music.name))
        return refusal;
    run.music = std::move(music);
    return std::nullopt;
}

// Says once, at the intro's first call to the driver, that the sound it chose is silent.
class SilentSoundNotice final : public pc::Observer {
public:
    SilentSoundNotice(std::string reason, std::ostream& err)
        : reason_(std::move(reason)), err_(err) {}
    void on_event(pc::Machine&, const pc::MachineEvent& event) override {
        if (event.kind != pc::MachineEvent::Kind::sound_call || said_) return;
        note(err_) << "sound is on, but " << reason_ << ": the intro runs silent\n";
        said_ = true;
    }

private:
    std::string reason_;
    std::ostream& err_;
    bool said_ = false;
};

bool waits_for_reader(const std::optional<std::string>& path) {
    struct stat status;
    return path && ::stat(path->c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// The dump folder, and each picture's file where the folder is already there; every
// one of them an output.
std::optional<Refusal> check_dumps(const RunOptions& options,
                                   std::vector<output::RunFile>& outputs) {
    if (std::optional<Refusal> refusal = check_dump_folder(*options.dump_dir)) return refusal;
    outputs.push_back({"--dump", *options.dump_dir});
    std::error_code no_folder;
    const bool folder_there = std::filesystem::is_directory(*options.dump_dir, no_folder);
    for (const std::string& file : dump_files(*options.dump_dir, options.dump_moments)) {
        outputs.push_back({"--dump", file});
        if (!folder_there) continue;  // in a folder still to be made, every file is new
        if (const auto problem = output::check_output(file)) return Refusal{problem->message()};
    }
    return std::nullopt;
}

// The audio file and the trace file, then the outputs against the inputs and one
// another.
std::optional<Refusal> check_files(const RunOptions& options, PreparedRun& run,
                                   std::vector<output::RunFile>& outputs) {
    for (const auto& [role, path] : {std::pair{"--audio-out", &options.audio_out_path},
                                     std::pair{"--trace", &options.trace_path}}) {
        if (!*path) continue;
        if (const auto problem = output::check_output(**path)) return Refusal{problem->message()};
        outputs.push_back({role, **path});
    }
    std::vector<output::RunFile> inputs;
    if (options.image_path) inputs.push_back({"--image", *options.image_path});
    if (options.assets_dir) {
        for (std::string_view name : image::kAssetFiles)
            inputs.push_back(
                {"--assets", (std::filesystem::path(*options.assets_dir) / name).string()});
    }
    if (options.music_path) inputs.push_back({"--music", *options.music_path});
    if (run.font) inputs.push_back({"--font", options.font_path});
    if (const auto clash = output::find_clash(inputs, outputs)) return Refusal{*clash};
    const output::FileIdentity standard_output =
        output::identify(std::string(output::kStandardOutput));
    for (const output::RunFile& file : outputs) {
        if (output::identify(file.name).same_file(standard_output))
            run.output_on_standard_output = true;
    }
    return std::nullopt;
}

// The font the run draws its text screens with: a font named on the command line is
// checked whether or not the run draws text.
std::optional<Refusal> load_font(const RunOptions& options, PreparedRun& run) {
    Result<pc::TextFont> font = load_psf_font(options.font_path);
    if (!font) {
        const std::string& why = font.refusal().message;
        if (options.font_given) return Refusal{"--font " + why};
        return Refusal{why + " (the default console font; --font FILE names another)"};
    }
    run.font = *font;
    return std::nullopt;
}

// Everything prepare_run checks, in its order; the run filled in as far as it got.
std::optional<Refusal> check_run(const RunOptions& options, bool display_draws_text,
                                 const std::vector<uint8_t>* built_image,
                                 const std::vector<output::RunFile>& command_outputs,
                                 PreparedRun& run) {
    if (auto refusal = load_image(options, built_image, run)) return refusal;
    if (auto refusal = check_music(options, run)) return refusal;

    std::vector<output::RunFile> outputs = command_outputs;
    if (options.dump_dir) {
        if (auto refusal = check_dumps(options, outputs)) return refusal;
    }
    const bool pictures_need_font =
        options.dump_dir && (options.dump_every != 0 || shows_text_screen(options.dump_moments));
    if (display_draws_text || pictures_need_font || options.font_given) {
        if (auto refusal = load_font(options, run)) return refusal;
    }
    if (options.dump_dir) {
        run.dumper = std::make_unique<Dumper>(*options.dump_dir, options.dump_moments,
                                              pictures_need_font ? run.font : std::nullopt,
                                              options.dump_every);
    }
    if (auto refusal = check_files(options, run, outputs)) return refusal;
    return check_sound_offered(options, run);
}

}  // namespace

std::span<const uint8_t> RunMusic::bytes() const {
    return file.empty() ? audio::embedded_music() : std::span<const uint8_t>(file);
}

std::span<const uint8_t> PreparedRun::image() const {
    return image_bytes.empty() ? image::embedded_image() : std::span<const uint8_t>(image_bytes);
}

bool PreparedRun::output_went_wrong() const {
    return (trace && trace->problem()) || (audio_out && audio_out->problem()) ||
           (dumper && dumper->problem());
}

std::optional<Refusal> pack_assets(const std::string& folder, std::vector<uint8_t>& image) {
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return Refusal{"--assets " + folder + ": not a folder"};
    // A run (and --watch, on the window's thread) reads its assets while it goes on: a
    // pipe or a device there would hold it until written to.
    for (std::string_view name : image::kAssetFiles) {
        const std::filesystem::path file = std::filesystem::path(folder) / name;
        const std::filesystem::file_status status = std::filesystem::status(file, error);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
            !std::filesystem::is_directory(status)) {
            return Refusal{file.string() +
                           ": not a regular file (a pipe or a device); --assets reads files"};
        }
    }
    image::BuildOptions build;
    build.assets_dir = folder;
    Result<std::vector<uint8_t>> built = image::build_image(build);
    if (!built) return built.refusal();
    image = std::move(*built);
    return std::nullopt;
}

Result<PreparedRun> prepare_run(const RunOptions& options, bool display_draws_text,
                                const std::vector<uint8_t>* built_image,
                                const std::vector<output::RunFile>& command_outputs) {
    PreparedRun run;
    if (std::optional<Refusal> refusal =
            check_run(options, display_draws_text, built_image, command_outputs, run))
        return std::move(*refusal);
    run.trace_path = options.trace_path;
    run.audio_out_path = options.audio_out_path;
    return run;
}

std::optional<Refusal> open_outputs(PreparedRun& run) {
    const auto open_audio = [&]() -> std::optional<Refusal> {
        if (!run.audio_out_path) return std::nullopt;
        output::OutputFile file(*run.audio_out_path);
        if (file.failed()) return Refusal{file.error()->message()};
        run.audio_out = std::make_unique<audio::WavWriter>(std::move(file));
        // Refused before the run, as a file that cannot be created is.
        if (const auto& problem = run.audio_out->problem()) return Refusal{problem->message};
        return std::nullopt;
    };
    const auto open_trace = [&]() -> std::optional<Refusal> {
        if (!run.trace_path) return std::nullopt;
        output::OutputFile file(*run.trace_path);
        if (file.failed()) return Refusal{file.error()->message()};
        run.trace = std::make_unique<TraceWriter>(std::move(file));
        return std::nullopt;
    };
    // Opening a pipe waits for its reader: that comes first, so that a program killed
    // while it waits leaves no temporary file behind.
    const bool trace_first = waits_for_reader(run.trace_path);
    std::optional<Refusal> refusal = trace_first ? open_trace() : open_audio();
    if (!refusal) refusal = trace_first ? open_audio() : open_trace();
    if (refusal) {
        run.trace.reset();
        run.audio_out.reset();
    }
    return refusal;
}

int play_intro(pc::Machine& machine, const RunWatcher& watcher, std::optional<double> limit_seconds,
               const std::function<bool()>& host_stopped, std::ostream& err) {
    const pc::Time limit = limit_seconds ? pc::from_seconds(*limit_seconds) : pc::kNever;
    machine.set_time_limit(limit);
    try {
        run_intro(machine);
        if (machine.exited()) return machine.return_code();
        return refuse(err, {"the intro returned without ending the program", kExitMachineFault});
    } catch (const pc::RunStopped& stop) {
        if (host_stopped && host_stopped()) return 0;
        // A run stopped at its limit stands at the limit; a fault happens before it.
        if (!machine.exited() && limit_seconds && machine.now() >= limit) {
            std::ostringstream line;
            line << "stopped after " << *limit_seconds << " emulated seconds (--max-seconds): "
                 << describe_wait(watcher.progress(machine));
            return refuse(err, {line.str(), kExitTimeLimit});
        }
        return refuse(err, {stop.what(), kExitMachineFault});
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
        run.music->bytes(), run.music->name, *sink,
        [&err](const std::string& reason) { note(err) << reason << ": the intro runs silent\n"; });
    machine.set_sound_driver(run.sound_driver.get());
}

int finish_run(PreparedRun& run, int exit_code, const RunStop& stop, std::ostream& out,
               std::ostream& err) {
    std::vector<Refusal> problems;
    if (run.audio_out) {
        run.audio_out->finish();
        if (run.audio_out->problem()) problems.push_back(*run.audio_out->problem());
    }
    if (run.trace) {
        run.trace->finish();
        if (run.trace->problem()) problems.push_back(*run.trace->problem());
    }
    // A run that came to its end by itself and never came to a moment asked for has
    // failed to write its picture; one stopped early only says what it did not reach.
    const bool ran_to_its_end = exit_code == 0 && !stop.requested() && !run.ended_by_host;
    bool every_picture = true;
    if (run.dumper) {
        note(out) << run.dumper->written() << "\n";
        const std::vector<std::string> unreached = run.dumper->unreached(run.output_went_wrong());
        for (const std::string& line : unreached) note(ran_to_its_end ? err : out) << line << "\n";
        every_picture = unreached.empty() || !ran_to_its_end;
        if (run.dumper->problem()) problems.push_back(*run.dumper->problem());
    }
    for (const Refusal& problem : problems) say(err, problem);
    // A signal says why the run ended even when an output, its reader stalled, could not
    // take the rest.
    if (!problems.empty() && stop.signal() == 0) return problems.front().exit_code;
    if (const auto& reason = stop.host_reason(); reason && problems.empty()) {
        return refuse(err, {reason->first, reason->second});
    }
    if (const int signal = stop.signal()) {
        std::ostringstream line;
        line << "stopped by " << signal_name(signal);
        if (stop.stopped_at()) line << " after " << *stop.stopped_at() << " emulated seconds";
        return refuse(err, {line.str(), kExitSignalBase + signal});
    }
    // Music that would not load has been said already; the run played silent.
    if (run.sound_driver && run.sound_driver->failed() && exit_code == 0)
        exit_code = kExitWriteFailed;
    if (!every_picture && exit_code == 0) exit_code = kExitWriteFailed;
    return exit_code;
}

}  // namespace retrace::host
