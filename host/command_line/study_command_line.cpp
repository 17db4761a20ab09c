// The command lines of `retrace record`, `retrace storyboard` and `retrace timeline`, in
// one source, since every source that includes CLI11 compiles its whole parser.
#include <unistd.h>

#include <iostream>
#include <ostream>

#include <CLI/CLI.hpp>

#include "host/command_line/run_options_parser.h"
#include "host/command_line/settings_file.h"
#include "host/plugin/study_commands.h"
#include "host/record/record_options.h"
#include "host/record/study_options.h"
#include "host/run/refusal.h"

namespace retrace::host {
namespace {

using record::parse_frame_rate;
using record::parse_frame_size;
using record::parse_span_moment;

template <typename Parse>
CLI::Validator accepting(Parse parse, const std::string& form) {
    return CLI::Validator(
        [parse, form](std::string& item) -> std::string {
            if (parse(item)) return {};
            return "'" + item + "' is not " + form;
        },
        "", form);
}

constexpr const char* kMomentForm = "pass:N, exit-hold, exit or emulated seconds";

bool err_is_terminal(const std::ostream& err) {
    return &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
}

// The study commands play the run silently: they have no sound to write.
std::optional<Refusal> sound_file_refused(const RunOptions& run) {
    if (!run.audio_out_path) return std::nullopt;
    return Refusal{
        "--audio-out writes the sound of a run that plays it: give it to retrace record or "
        "retrace --headless"};
}

}  // namespace

int run_record_command(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
    CLI::App app{
        "retrace record: the run played headless and every refresh encoded, with its sound, "
        "into a video: .mp4 (H.264 and AAC), .webm (VP9 and Opus), .mkv (H.264 and AAC, or "
        "with --lossless H.264 in RGB at quantiser 0 and FLAC) or .gif (the screen's own colours, "
        "no sound).",
        "retrace record"};
    app.footer(
        "Also: retrace storyboard OUT.png ..., retrace timeline OUT.svg ... (each --help)\n" +
        std::string(kExitCodesHelp));
    record::RecordOptions options;
    std::string size, fps, scaling, from, to;
    const CLI::Validator size_check = accepting(parse_frame_size, "WIDTHxHEIGHT");
    const CLI::Validator fps_check = accepting(parse_frame_rate, "native, 60, 50 or 30");
    const CLI::Validator scaling_check = accepting(parse_scaling, "sharp, nearest or smooth");
    app.add_option("OUT", options.output, "The video file; its extension chooses the format")
        ->required()
        ->option_text("FILE");
    app.add_option("--size", size,
                   "The frame's size, even numbers (default 1280x960; 1600x1200 with --lossless)")
        ->check(size_check)
        ->option_text("WxH");
    app.add_option("--fps", fps,
                   "Frames a second: native (the display's own, about 70.086, the default; 50 "
                   "for a GIF), 60, 50 or 30")
        ->check(fps_check)
        ->option_text("native|60|50|30");
    app.add_option("--scaling", scaling,
                   "How the picture is enlarged, as in the window: sharp (the default; nearest "
                   "for a GIF and with --lossless), nearest or smooth")
        ->check(scaling_check)
        ->option_text("sharp|nearest|smooth");
    app.add_flag("--lossless", options.lossless,
                 "Every pixel and sample exact (.mkv: H.264 RGB at quantiser 0, FLAC)");
    app.add_option("--from", from, "Begin at MOMENT: pass:N, exit-hold, exit or seconds")
        ->check(accepting(parse_span_moment, kMomentForm))
        ->option_text("MOMENT");
    app.add_option("--to", to, "End at MOMENT (default: the program's end)")
        ->check(accepting(parse_span_moment, kMomentForm))
        ->option_text("MOMENT");
    app.add_flag("--quiet", options.quiet, "No progress");
    const RunOptionsReader run_options(app);
    SettingsChoice settings_choice;
    add_settings_options(app, settings_choice);
    // The recorder's settings (host/command_line/settings_file.h): the command line's values win.
    CLI::App settings;
    std::string set_size, set_fps, set_scaling;
    settings.add_option("--size", set_size)->check(size_check);
    settings.add_option("--fps", set_fps)->check(fps_check);
    settings.add_option("--scaling", set_scaling)->check(scaling_check);
    if (std::optional<int> code = parse_arguments(app, argc, argv, "retrace record", out, err))
        return *code;
    Result<RunOptions> run = run_options.read(true, "retrace record");
    if (!run) return refuse(err, run.refusal());
    if (const std::optional<Refusal> refusal =
            read_settings(settings, settings_choice, kRecordSettings))
        return refuse(err, *refusal);
    if (size.empty()) size = set_size;
    if (fps.empty()) fps = set_fps;
    if (scaling.empty()) scaling = set_scaling;
    options.run = std::move(*run);
    if (!size.empty()) options.size = *parse_frame_size(size);
    if (!fps.empty()) options.fps = parse_frame_rate(fps);
    if (!scaling.empty()) options.scaling = parse_scaling(scaling);
    if (!from.empty()) options.from = parse_span_moment(from);
    if (!to.empty()) options.to = parse_span_moment(to);
    return record::record(options, out, err, err_is_terminal(err));
}

int run_storyboard_command(int argc, const char* const argv[], std::ostream& out,
                           std::ostream& err) {
    CLI::App app{
        "retrace storyboard: one sheet of labelled pictures of the run's moments (the first "
        "refresh, the reveal, the fades, Space, the exit screen, the cleared screen), as PNG.",
        "retrace storyboard"};
    record::StudyOptions options;
    app.add_option("OUT", options.output, "The PNG file")->required()->option_text("FILE.png");
    app.add_option("--columns", options.columns, "Pictures to a row (default 4)")
        ->check(CLI::Range(1, 16))
        ->option_text("N");
    const RunOptionsReader run_options(app);
    if (std::optional<int> code = parse_arguments(app, argc, argv, "retrace storyboard", out, err))
        return *code;
    Result<RunOptions> run = run_options.read(true, "retrace storyboard");
    if (!run) return refuse(err, run.refusal());
    if (const std::optional<Refusal> refusal = sound_file_refused(*run))
        return refuse(err, *refusal);
    options.run = std::move(*run);
    return record::storyboard(options, out, err);
}

int run_timeline_command(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
    CLI::App app{
        "retrace timeline: the run pass by pass on one time axis, as SVG: the steps of each "
        "pass, EffectFlags, the palette's brightness, the framebuffer's changes, the sound "
        "driver's calls and the timer, the exit screen, the storyboard's moments.",
        "retrace timeline"};
    record::StudyOptions options;
    app.add_option("OUT", options.output, "The SVG file")->required()->option_text("FILE.svg");
    const RunOptionsReader run_options(app);
    if (std::optional<int> code = parse_arguments(app, argc, argv, "retrace timeline", out, err))
        return *code;
    Result<RunOptions> run = run_options.read(true, "retrace timeline");
    if (!run) return refuse(err, run.refusal());
    if (const std::optional<Refusal> refusal = sound_file_refused(*run))
        return refuse(err, *refusal);
    options.run = std::move(*run);
    return record::timeline(options, out, err);
}

}  // namespace retrace::host
