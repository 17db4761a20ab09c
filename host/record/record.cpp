#include "host/record/record_options.h"

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <ostream>
#include <thread>

#include "host/display/screen_picture.h"
#include "host/record/audio_encoder.h"
#include "host/record/audio_track.h"
#include "host/record/formats.h"
#include "host/record/frame_painter.h"
#include "host/record/frame_pipeline.h"
#include "host/record/frame_plan.h"
#include "host/record/interruption.h"
#include "host/record/media_file.h"
#include "host/record/progress.h"
#include "host/record/recorder.h"
#include "host/record/run_survey.h"
#include "host/record/video_encoder.h"
#include "host/run/key_script.h"
#include "host/run/refusal.h"
#include "host/run/run_lifecycle.h"
#include "host/run/run_watcher.h"
#include "host/trace/moment_text.h"
#include "output/output_file.h"

extern "C" {
#include <libavutil/log.h>
}

namespace retrace::host::record {
namespace {

// What a first check of the options finds wrong, before the run: one line, exit code 2.
std::optional<Refusal> option_problem(const RecordOptions& options, const Format& format, Size size,
                                      Scaling scaling) {
    if (size.width % 2 != 0 || size.height % 2 != 0 || size.width < kSmallestSide ||
        size.height < kSmallestSide || size.width > kLargestSide || size.height > kLargestSide) {
        return Refusal{"--size " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                       " cannot be recorded: give even numbers from " +
                       std::to_string(kSmallestSide) + " to " + std::to_string(kLargestSide)};
    }
    if (format.container == Container::gif && options.scaling &&
        *options.scaling != Scaling::nearest) {
        return Refusal{
            "a GIF keeps the screen's own colours, which only --scaling nearest leaves as "
            "they are"};
    }
    if (format.lossless && format.container != Container::gif &&
        FramePainter(size, scaling, PixelLayout::bgr0).blends()) {
        return Refusal{
            std::string("--lossless keeps every pixel exact, which --scaling ") +
            scaling_name(scaling) + " at " + std::to_string(size.width) + "x" +
            std::to_string(size.height) +
            " blends: scale with nearest, the default with --lossless (at any --size; without "
            "one 1600x1200, mode 13h's pixels 5 x 6 each)"};
    }
    if (options.from && options.to && comes_before(*options.to, *options.from)) {
        return Refusal{"--to " + moment_label(*options.to) + " comes before --from " +
                       moment_label(*options.from)};
    }
    return std::nullopt;
}

// The refreshes of the span are the survey's: the same run played again.
std::function<bool(const RunSurvey&)> enough_for(const std::optional<SpanMoment>& to) {
    if (!to || to->kind == SpanMoment::Kind::exit) return {};
    return [to = *to](const RunSurvey& survey) {
        const std::optional<uint64_t> last = refresh_at(survey, to);
        return last && *last < survey.refresh_ends.size();
    };
}

PixelLayout layout_of(const Format& format) {
    if (format.container == Container::gif) return PixelLayout::pal8;
    return format.lossless ? PixelLayout::bgr0 : PixelLayout::yuv420p;
}

// Workers painting frames beside the encoder's own threads.
int painters() {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(cores / 2, 1, 8);
}

std::string size_text(uintmax_t bytes) {
    std::ostringstream text;
    if (bytes >= 1'000'000) {
        text << std::fixed << std::setprecision(1) << static_cast<double>(bytes) / 1e6 << " MB";
    } else {
        text << std::fixed << std::setprecision(0) << static_cast<double>(bytes) / 1e3 << " kB";
    }
    return text.str();
}

// The recording's format, size and scaling as the options settle them.
struct Settled {
    Format format;
    Size size;
    Scaling scaling = Scaling::sharp;
    bool gif = false;
};

// The options settled and checked, and the recording's place: nothing is run yet.
std::optional<Refusal> settle(const RecordOptions& options, std::optional<Settled>& settled) {
    const Result<Format> format = format_for(options.output, options.lossless);
    if (!format) return format.refusal();
    const bool gif = format->container == Container::gif;
    const Size size =
        options.size.value_or(format->lossless && !gif ? kLosslessFrameSize : kDefaultFrameSize);
    const Scaling scaling =
        options.scaling.value_or(gif || format->lossless ? Scaling::nearest : Scaling::sharp);
    std::optional<Refusal> trouble = option_problem(options, *format, size, scaling);
    if (!trouble) trouble = missing_codec(*format, options.output);
    if (!trouble) {
        if (std::optional<output::OutputError> unwritable = output::check_output(options.output))
            trouble = Refusal{unwritable->message()};
    }
    if (trouble) return trouble;
    settled = Settled{*format, size, scaling, gif};
    return std::nullopt;
}

// The first play tells the recording's length and moments; it writes nothing.
std::optional<Refusal> survey_span(const RecordOptions& options, std::ostream& err,
                                   std::optional<RecordingSpan>& span) {
    RunOptions survey_options = options.run;
    survey_options.trace_path.reset();
    survey_options.dump_dir.reset();
    survey_options.audio_out_path.reset();
    Result<PreparedRun> survey_run_files = prepare_run(survey_options, true);
    if (!survey_run_files) return survey_run_files.refusal();
    const RunSurvey survey =
        survey_run(*survey_run_files, options.run, enough_for(options.to), err);
    if (Interruption::signal() != 0)
        return Refusal{"interrupted: " + options.output + " was not written",
                       Interruption::exit_code()};
    Result<RecordingSpan> surveyed = span_of(survey, options.from, options.to);
    if (!surveyed) {
        Refusal refusal = surveyed.refusal();
        if (survey.exit_code != 0) refusal.exit_code = survey.exit_code;
        return refusal;
    }
    span = *surveyed;
    return std::nullopt;
}

// The container and its encoders, the sound's only when there is sound to record.
class Media {
public:
    Media(const Settled& settled, const FramePlan& plan, const FramePainter& painter,
          const std::string& path, bool sound)
        : file_(settled.format, path) {
        // A GIF's frames are stamped in its own hundredths (host/record/gif_timing).
        const VideoSettings video_settings{
            settled.size, painter.pixel_format(),
            settled.gif ? Fraction{1, kGifTicksPerSecond} : plan.time_base(), plan.rate()};
        if (file_.ok()) video_.emplace(settled.format, video_settings, file_);
        if (file_.ok() && video_->ok() && sound) audio_.emplace(settled.format, file_);
    }

    // What went wrong first, in words; "" while nothing has.
    std::string failure() const {
        if (!file_.ok()) return file_.error();
        if (video_ && !video_->ok()) return video_->error();
        if (audio_ && !audio_->ok()) return audio_->error();
        return {};
    }
    bool start() { return failure().empty() && file_.start(); }

    MediaFile& file() { return file_; }
    VideoEncoder& video() { return *video_; }
    AudioEncoder* audio() { return audio_ ? &*audio_ : nullptr; }

private:
    MediaFile file_;
    std::optional<VideoEncoder> video_;
    std::optional<AudioEncoder> audio_;
};

// The sample at which the sound ends. The sound keeps the emulated time: at the native
// rate it ends with the last refresh, which the picture's frames of one period each may
// outlast by the shortfall of the refreshes cut short (at power-on and at a mode set,
// less than one each); at a steady rate with the last frame.
uint64_t end_sample_of(const FramePlan& plan, const RecordingSpan& span, uint64_t first_sample) {
    if (plan.native()) return sample_at(span.end);
    const Fraction base = plan.time_base();
    return first_sample + static_cast<uint64_t>(plan.end_pts()) * audio::kSampleRate *
                              static_cast<uint64_t>(base.numerator) /
                              static_cast<uint64_t>(base.denominator);
}

// The machine of the recording's run, its keys scheduled and its observers attached.
class RecordingMachine {
public:
    RecordingMachine(const RecordOptions& options, PreparedRun& run, Recorder& recorder)
        : machine_(config_of(options), run.image()), keys_(options.run.presses, options.run.holds) {
        keys_.schedule_timed(machine_);
        machine_.add_observer(&watcher_);
        machine_.add_observer(&keys_);
        if (run.trace) machine_.add_observer(run.trace.get());
        if (run.dumper) machine_.add_observer(run.dumper.get());
        machine_.add_observer(&recorder);
    }
    pc::Machine& machine() { return machine_; }
    const RunWatcher& watcher() const { return watcher_; }

private:
    static pc::MachineConfig config_of(const RecordOptions& options) {
        pc::MachineConfig config;
        config.refresh_hz = options.run.refresh_hz;
        return config;
    }

    pc::Machine machine_;
    KeyScript keys_;
    RunWatcher watcher_;
};

ProgressStyle progress_style(bool quiet, bool terminal) {
    if (quiet) return ProgressStyle::quiet;
    return terminal ? ProgressStyle::bar : ProgressStyle::lines;
}

void say_lossless(std::ostream& err, const RecordOptions& options, Size size) {
    note(err) << "recording " << options.output << " at " << size.width << "x" << size.height
              << ", nearest scaling, every pixel exact"
              << (size == kLosslessFrameSize ? " (mode 13h's pixels 5 x 6 each)" : "") << "\n";
}

// The recording made: its refreshes, length, size, scaling, codecs and bytes.
void say_recorded(std::ostream& out, const std::string& path, const Settled& settled,
                  uint64_t refreshes, double seconds, bool with_sound) {
    std::error_code ignored;
    note(out) << "recorded " << path << ": " << refreshes << " refreshes, " << std::fixed
              << std::setprecision(2) << seconds << " s, " << settled.size.width << "x"
              << settled.size.height << " " << scaling_name(settled.scaling) << " "
              << describe(settled.format, with_sound) << ", "
              << size_text(std::filesystem::file_size(path, ignored)) << "\n";
}

}  // namespace

std::optional<Size> parse_frame_size(std::string_view text) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    // A side below zero is read too, for the recording's check to say what sides it takes.
    const auto side = [](std::string_view part) -> std::optional<int> {
        const bool negative = part.starts_with('-');
        const std::optional<uint64_t> value = parse_whole(negative ? part.substr(1) : part);
        if (!value || *value > uint64_t{std::numeric_limits<int>::max()}) return std::nullopt;
        return negative ? -static_cast<int>(*value) : static_cast<int>(*value);
    };
    const std::optional<int> width = side(text.substr(0, x));
    const std::optional<int> height = side(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return Size{*width, *height};
}

std::optional<int> parse_frame_rate(std::string_view text) {
    if (text == "native") return 0;
    if (text == "60") return 60;
    if (text == "50") return 50;
    if (text == "30") return 30;
    return std::nullopt;
}

int record(const RecordOptions& options, std::ostream& out, std::ostream& err, bool terminal) {
    // From the first check on, a signal is noted and the run stopped cleanly, so that
    // nothing half made (the check's probe among them) is left behind.
    Interruption interruption;
    std::optional<Settled> settled;
    if (const std::optional<Refusal> refusal = settle(options, settled))
        return refuse(err, *refusal);
    const bool gif = settled->gif;
    const Size size = settled->size;
    // Made before anything runs, so that a place the system will not create a file in
    // (/proc, a read-only mount, where the folder's permissions say yes) is found now.
    std::optional<output::OutputFile> output(std::in_place, options.output);
    if (output->failed()) return refuse(err, {output->error()->message()});

    // Everything the run reads and writes, the recording among them, checked before the
    // first play.
    Result<PreparedRun> run = prepare_run(options.run, true, nullptr, {{"", options.output}});
    if (!run) return refuse(err, run.refusal());
    std::optional<RecordingSpan> span;
    if (const std::optional<Refusal> refusal = survey_span(options, err, span))
        return refuse(err, *refusal);

    if (gif && run->music)
        note(err) << "a GIF holds no sound: " << options.output << " has the picture alone\n";

    // A GIF shows nothing shorter than 2/100 s: 50 frames a second unless told otherwise.
    const int fps = options.fps.value_or(gif ? 50 : 0);
    const FramePlan plan(fps, *span, native_frame_rate(options.run.refresh_hz));
    const FramePainter painter(size, settled->scaling, layout_of(settled->format));

    // The libraries' own chatter stays out of the way; their errors come back in words.
    av_log_set_level(AV_LOG_QUIET);
    Media media(*settled, plan, painter, output->path_for_writer(), run->music && !gif);
    if (!media.start())
        return refuse(
            err, {"cannot record " + options.output + ": " + media.failure(), kExitWriteFailed});
    if (const std::optional<Refusal> refusal = open_outputs(*run)) {
        output->abandon();
        return refuse(err, *refusal);
    }

    if (settled->format.lossless && !gif && !options.quiet) say_lossless(err, options, size);
    const uint64_t total = span->last - span->first + 1;
    const double seconds = plan.seconds();
    Progress progress(err, progress_style(options.quiet, terminal), total, seconds);
    FramePipeline pipeline(painters(), [&](const AVFrame& frame, int64_t pts, int64_t duration) {
        return media.video().encode(frame, pts, duration);
    });
    ScreenPicture picture(*run->font);
    Recorder recorder(*span, plan, painter, picture, pipeline, progress, gif);
    RecordingMachine played_run(options, *run, recorder);
    pc::Machine& machine = played_run.machine();

    const uint64_t first_sample = sample_at(span->origin);
    AudioEncoder* const audio = media.audio();
    bool audio_ok = true;
    AudioTrack track(
        machine, first_sample, end_sample_of(plan, *span, first_sample),
        [&](std::span<const int16_t> samples) {
            if (audio && audio_ok) audio_ok = audio->add(samples);
        },
        run->audio_out.get());
    fit_sound_driver(*run, machine, &track, "", err);

    const int played = play_intro(
        machine, played_run.watcher(), options.run.max_seconds, [&] { return recorder.stopped(); },
        err);
    bool whole = recorder.finish() && media.video().finish();
    track.finish();
    if (audio) whole = whole && audio_ok && audio->finish();
    progress.finish();
    if (recorder.interrupted() || Interruption::signal() != 0) {
        output->abandon();
        note(err) << "interrupted: " << options.output << " was not written\n";
        return finish_run(*run, Interruption::exit_code(), interruption.stop(), out, err);
    }
    whole = media.file().finish() && whole;
    if (!whole) {
        std::string reason = media.failure();
        if (reason.empty()) reason = "the recording was cut short";
        say(err, {"cannot write " + options.output + ": " + reason, kExitWriteFailed});
        output->abandon();
        return finish_run(*run, kExitWriteFailed, interruption.stop(), out, err);
    }
    if (played != 0) {
        output->abandon();
        return finish_run(*run, played, interruption.stop(), out, err);
    }
    if (!output->commit()) {
        return refuse(err, {output->error()->message(), kExitWriteFailed});
    }
    say_recorded(out, options.output, *settled, recorder.refreshes(), seconds, audio != nullptr);
    return finish_run(*run, 0, interruption.stop(), out, err);
}

}  // namespace retrace::host::record
