#include "host/command_line/run_options_parser.h"

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>
#include <string_view>

#include <CLI/CLI.hpp>

#include "host/command_line/settings_file.h"
#include "host/command_line/version_text.h"
#include "host/run/key_names.h"
#include "host/run/refusal.h"

namespace retrace::host {
namespace {

constexpr std::string_view kRefreshFromMonitor = "host";
constexpr double kMaxRefreshHz = 1000;
const std::string kMomentForms = "pass:N, refresh:N, emulated seconds, exit-hold or exit";

// A CLI11 check that accepts what a parse function accepts, naming the form expected;
// pass:0, the one number a pass never has, is told apart.
template <typename Parse>
CLI::Validator accepting(Parse parse, const std::string& form) {
    return CLI::Validator(
        [parse, form](std::string& item) -> std::string {
            if (parse(item)) return {};
            const std::string_view text = item;
            if (text == "pass:0" || text.ends_with("@pass:0"))
                return "'" + item + "': passes count from 1 (pass:1 is the first)";
            if (const size_t at = text.find('@');
                at != std::string_view::npos && !find_key(text.substr(0, at))) {
                return "'" + std::string(text.substr(0, at)) +
                       "' is not a key name (retrace --help lists them)";
            }
            return "'" + item + "' is not " + form;
        },
        "", form);
}

// The help shows each option's own value text and nothing of how options combine
// (which the parser enforces, and whose errors say so).
class HelpFormatter final : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* option) const override {
        if (!option->get_option_text().empty()) return " " + option->get_option_text();
        if (option->get_expected_max() == 0) return {};  // a flag takes no value
        return CLI::Formatter::make_option_opts(option);
    }
};

// "finite, above 0 and at most the limit" for the plain numeric options.
CLI::Validator positive_up_to(double limit) {
    return CLI::Validator(
        [limit](std::string& item) -> std::string {
            const std::optional<double> value = parse_finite(item);
            if (!value || *value <= 0 || *value > limit) {
                std::ostringstream message;
                message << "'" << item << "' is not a number above 0 and at most "
                        << std::setprecision(15) << limit;
                return message.str();
            }
            return {};
        },
        "", "");
}

// --refresh: a rate in Hz, or 0 for the monitor's own ("host").
std::optional<double> parse_refresh(std::string_view text) {
    if (text == kRefreshFromMonitor) return 0.0;
    const std::optional<double> value = parse_finite(text);
    if (!value || *value <= 0 || *value > kMaxRefreshHz) return std::nullopt;
    return value;
}

CLI::Validator refresh_check() {
    return accepting(parse_refresh, "a rate in Hz above 0 and at most 1000, or host");
}

CLI::Validator scaling_check() { return accepting(parse_scaling, "sharp, nearest or smooth"); }

// The window's settings (host/command_line/settings_file.h), checked as the command line's options
// are; an option the command line gave keeps its value. Refused with the file.
std::optional<Refusal> apply_window_settings(const CLI::App& app, const SettingsChoice& choice,
                                             std::string& scaling, WindowOptions& window,
                                             RunOptions& options) {
    CLI::App settings;
    WindowOptions set;
    std::string set_scaling, set_refresh;
    settings.add_option("--scaling", set_scaling)->check(scaling_check());
    settings.add_flag("--fullscreen", set.fullscreen);
    settings.add_option("--refresh", set_refresh)->check(refresh_check());
    settings.add_flag("--integer-scale", set.integer_scale);
    settings.add_flag("--square-pixels", set.square_pixels);
    if (std::optional<Refusal> refusal = read_settings(settings, choice, kWindowSettings))
        return refusal;
    const auto given = [&app](const char* name) { return app.get_option(name)->count() != 0; };
    if (!given("--scaling")) scaling = set_scaling;
    if (!given("--fullscreen")) window.fullscreen = set.fullscreen;
    if (!given("--integer-scale")) window.integer_scale = set.integer_scale;
    if (!given("--square-pixels")) window.square_pixels = set.square_pixels;
    if (!given("--refresh") && !set_refresh.empty()) {
        options.refresh_from_monitor = set_refresh == kRefreshFromMonitor;
        if (!options.refresh_from_monitor) options.refresh_hz = *parse_refresh(set_refresh);
    }
    return std::nullopt;
}

std::string key_name_list() {
    std::string list;
    for (const KeyName& entry : key_names()) {
        if (!list.empty()) list += ", ";
        list += entry.name;
    }
    return list;
}

}  // namespace

struct RunOptionsReader::Fields {
    RunOptions options;
    std::vector<std::string> presses, holds, moments;
    std::string image_path, assets_dir, trace_path, dump_dir, refresh_text, music_path,
        audio_out_path;
    CLI::Option* image = nullptr;
    CLI::Option* assets = nullptr;
    CLI::Option* trace = nullptr;
    CLI::Option* dump = nullptr;
    CLI::Option* font = nullptr;
    CLI::Option* refresh = nullptr;
    CLI::Option* max_seconds = nullptr;
    CLI::Option* music = nullptr;
    CLI::Option* audio_out = nullptr;
};

RunOptionsReader::RunOptionsReader(CLI::App& app) : fields_(std::make_unique<Fields>()) {
    Fields& f = *fields_;
    f.options.font_path = RETRACE_DEFAULT_FONT;
    f.image =
        app.add_option("--image", f.image_path, "Run this intro image instead of the built-in one")
            ->option_text("FILE");
    f.assets = app.add_option("--assets", f.assets_dir,
                              "Run the image packed from this folder of assets (as 'retrace image "
                              "extract' writes one) instead of an image file")
                   ->excludes(f.image)
                   ->option_text("DIR");
    app.add_flag("--sound", f.options.sound,
                 "Offer sound with the image (SoundIrq 7 in the run's copy, so the sound menu is "
                 "shown); no image file is changed");
    app.add_option(
           "--press", f.presses,
           "Press a key at WHEN: emulated seconds from power-on (space@7.5) or the start of "
           "a frame-loop pass (space@pass:420); it comes up 0.1 s later")
        ->delimiter(',')
        ->check(accepting(parse_key_press, "KEY@SECONDS or KEY@pass:N"))
        ->option_text("KEY@WHEN,...");
    app.add_option("--hold", f.holds,
                   "Hold a key down from A to B emulated seconds (typematic repeat)")
        ->delimiter(',')
        ->check(accepting(parse_key_hold, "KEY@A-B with A before B, in seconds"))
        ->option_text("KEY@A-B,...");
    f.trace =
        app.add_option("--trace", f.trace_path, "Write a JSON Lines trace of every pass and event")
            ->option_text("FILE");
    f.dump = app.add_option("--dump", f.dump_dir, "Write pictures of moments into DIR")
                 ->option_text("DIR");
    app.add_option("--dump-at", f.moments,
                   "The moments to dump: pass:N (its palette uploaded), refresh:N (what "
                   "refresh N showed, 0 at power-on), emulated seconds (7.5: the refresh on "
                   "the screen then), exit-hold, exit (default " +
                       std::string(kDefaultDumpMoments) + ")")
        ->delimiter(',')
        ->check(accepting(parse_dump_moment, kMomentForms))
        ->needs(f.dump)
        ->option_text("MOMENT,...");
    app.add_option("--dump-every", f.options.dump_every,
                   "Dump every Nth refresh as well, as refresh-K (refresh 0, N, 2N, ...; the "
                   "sound menu and the exit screen's scroll-in too); alone, without the default "
                   "moments")
        ->check(accepting(
            [](std::string_view text) {
                const std::optional<uint64_t> every = parse_refresh_number(text);
                return every && *every >= 1;
            },
            "a whole number of refreshes from 1"))
        ->needs(f.dump)
        ->option_text("N");
    f.refresh =
        app.add_option("--refresh", f.refresh_text,
                       "Display refresh rate (default: the VGA's own, about 70.086); 'host' in a "
                       "window: the monitor's own rate")
            ->check(refresh_check())
            ->option_text("HZ|host");
    f.max_seconds =
        app.add_option("--max-seconds", f.options.max_seconds,
                       "Stop a run that has not ended after T emulated seconds (default 600 "
                       "headless, none in a window)")
            ->check(positive_up_to(kMaxEmulatedSeconds))
            ->option_text("T");
    f.font = app.add_option("--font", f.options.font_path,
                            "PSF console font for the text screen (default " +
                                std::string(RETRACE_DEFAULT_FONT) + ")")
                 ->option_text("FILE");
    f.music = app.add_option(
                     "--music", f.music_path,
                     "Play this module (any that libopenmpt reads) instead of the intro's own tune")
                  ->option_text("FILE");
    f.audio_out = app.add_option("--audio-out", f.audio_out_path,
                                 "Write the run's audio as a WAV file (16-bit stereo, 48,000 Hz)")
                      ->option_text("FILE.wav");
}

RunOptionsReader::~RunOptionsReader() = default;

Result<RunOptions> RunOptionsReader::read(bool headless, const std::string& command) const {
    const Fields& f = *fields_;
    RunOptions options = f.options;
    options.headless = headless;
    if (*f.refresh) {
        if (f.refresh_text == kRefreshFromMonitor) {
            if (headless) {
                return Refusal{std::string("--refresh host needs the window's monitor; give a "
                                           "rate in Hz") +
                               (command == "retrace" ? " with --headless" : "") + "\nRun '" +
                               command + " --help' for usage."};
            }
            options.refresh_from_monitor = true;
        } else {
            options.refresh_hz = *parse_refresh(f.refresh_text);
        }
    }
    options.max_seconds_given = f.max_seconds->count() != 0;
    options.font_given = f.font->count() != 0;
    if (*f.image) options.image_path = f.image_path;
    if (*f.assets) options.assets_dir = f.assets_dir;
    if (*f.trace) options.trace_path = f.trace_path;
    if (*f.music) options.music_path = f.music_path;
    if (*f.audio_out) options.audio_out_path = f.audio_out_path;
    for (const std::string& item : f.presses) options.presses.push_back(*parse_key_press(item));
    for (const std::string& item : f.holds) options.holds.push_back(*parse_key_hold(item));
    if (*f.dump) {
        options.dump_dir = f.dump_dir;
        std::vector<std::string> moments = f.moments;
        if (moments.empty() && options.dump_every == 0)
            moments = CLI::detail::split(std::string(kDefaultDumpMoments), ',');
        for (const std::string& item : moments) {
            const DumpMoment moment = *parse_dump_moment(item);
            if (std::find(options.dump_moments.begin(), options.dump_moments.end(), moment) ==
                options.dump_moments.end()) {
                options.dump_moments.push_back(moment);
            }
        }
    }
    return options;
}

std::optional<int> parse_arguments(CLI::App& app, int argc, const char* const argv[],
                                   const std::string& command, std::ostream& out,
                                   std::ostream& err) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            return app.exit(error, out, err);
        }
        // A word the program does not take may be a command misspelt.
        if (command == "retrace" && dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr &&
            !app.remaining().empty() && !app.remaining().front().starts_with("-")) {
            return refuse(err, {app.remaining().front() +
                                " is neither an option nor a command (the commands: image, record, "
                                "storyboard, timeline)\nRun 'retrace --help' for usage."});
        }
        return refuse(err, {error.what() + ("\nRun '" + command + " --help' for usage.")});
    }
    return std::nullopt;
}

CommandLine parse_command_line(int argc, const char* const argv[], std::ostream& out,
                               std::ostream& err) {
    // `retrace --version` alone needs none of the options built below, only the text their
    // --version flag says (with other words it is theirs to parse).
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        out << version_text() << std::endl;
        return {std::nullopt, 0};
    }
    CLI::App app{"retrace: the intro on its emulated PC.", "retrace"};
    app.set_version_flag("--version", version_text);
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer(
        "In the window: Alt+Enter or F11 full screen, F12 a screenshot, F9 (or Pause) pauses and "
        "resumes, F8 steps one refresh, F7 held runs as fast as it goes; these keys never reach "
        "the intro.\n"
        "Other commands: retrace image build|check|show|extract|exe ... (retrace image --help); "
        "retrace record|storyboard|timeline ... (retrace record --help)\n" +
        std::string(kExitCodesHelp) +
        "\n"
        "Settings: " +
        std::string(kDefaultSettingsFileText) +
        " (or ~/.config/retrace/retrace.ini), an INI file: [window] scaling, fullscreen, "
        "refresh, integer-scale, square-pixels; [record] size, fps, scaling (man retrace)\n"
        "Key names (any case): " +
        key_name_list());

    bool headless_run = false;
    WindowOptions window;
    std::string pause_at, scaling;

    CLI::Option* headless =
        app.add_flag("--headless", headless_run, "Run without a window, as fast as possible");
    const RunOptionsReader run_options(app);

    // The window's own options mean nothing without it.
    app.add_option(
           "--scaling", scaling,
           "How the picture is enlarged: sharp (whole-number nearest, then a smooth fit; the "
           "default), nearest or smooth")
        ->check(scaling_check())
        ->excludes(headless)
        ->option_text("sharp|nearest|smooth");
    app.add_flag("--square-pixels", window.square_pixels,
                 "Square pixels instead of a 4:3 screen's (1.2 times as tall as wide in 320 x 200)")
        ->excludes(headless);
    app.add_flag("--integer-scale", window.integer_scale,
                 "Only whole-number scales: every pixel covers whole screen pixels")
        ->excludes(headless);
    app.add_flag("--fullscreen", window.fullscreen,
                 "Start in full screen (Alt+Enter or F11 toggles)")
        ->excludes(headless);
    app.add_option("--pause-at", pause_at,
                   "Stop emulating at MOMENT (as --dump-at takes it) and keep showing it until "
                   "the window is closed, or F9 resumes or F8 steps on")
        ->check(accepting(parse_dump_moment, kMomentForms))
        ->excludes(headless)
        ->option_text("MOMENT");
    app.add_flag("--pacing-report", window.pacing_report,
                 "After the run, say how many refreshes were shown and how evenly they were spaced")
        ->excludes(headless);
    app.add_flag("--watch", window.watch,
                 "With --assets: start the run again whenever an asset in the folder changes, "
                 "keeping the window open (a folder that does not build is said in one line, and "
                 "the last run that built goes on)")
        ->needs(app.get_option("--assets"))
        ->excludes(headless);
    SettingsChoice settings_choice;
    add_settings_options(app, settings_choice);

    if (std::optional<int> exit_code = parse_arguments(app, argc, argv, "retrace", out, err))
        return {std::nullopt, *exit_code};
    Result<RunOptions> options = run_options.read(headless_run, "retrace");
    std::optional<Refusal> refusal;
    if (!options) {
        refusal = options.refusal();
    } else if (!headless_run) {
        refusal = apply_window_settings(app, settings_choice, scaling, window, *options);
    }
    if (refusal) {
        say(err, *refusal);
        return {std::nullopt, refusal->exit_code};
    }
    if (!scaling.empty()) window.scaling = *parse_scaling(scaling);
    if (!pause_at.empty()) window.pause_at = parse_dump_moment(pause_at);
    options->window = window;
    return {std::move(*options), 0};
}

}  // namespace retrace::host
