// The options of a run of the intro, and the forms of its key presses and scaling as the
// command line, the settings file and the recorder write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/display/scaling_mode.h"
#include "host/trace/moment_text.h"
#include "pc/keyboard.h"

namespace retrace::host {

// A key that goes down at a moment and comes up kPressSeconds later.
struct KeyPress {
    pc::Key key;
    uint64_t pass = 0;   // at the start of this frame-loop pass, before its steps; 0: by time
    double seconds = 0;  // emulated seconds from power-on, when pass is 0
};

inline constexpr double kPressSeconds = 0.1;

// A key held down from one moment to another; the keyboard repeats it meanwhile.
struct KeyHold {
    pc::Key key;
    double down_seconds = 0;
    double up_seconds = 0;
};

// Each parses one item as the command line writes it; nothing when it is malformed.
std::optional<KeyPress> parse_key_press(std::string_view text);  // "space@7.5", "space@pass:420"
std::optional<KeyHold> parse_key_hold(std::string_view text);    // "space@1-2.5"
// The exit codes, one meaning each, for every command's help.
inline constexpr std::string_view kExitCodesHelp =
    "Exit codes: 0 done (the intro's own code, a window closed); 1 an output could not be "
    "written whole (a full disk, a picture of a moment never reached); 2 bad options or input, "
    "found before anything runs; 3 --max-seconds reached; 4 a machine fault; 128 + N stopped "
    "by signal N.";
std::optional<Scaling> parse_scaling(std::string_view text);  // "sharp", "nearest", "smooth"

inline constexpr std::string_view kDefaultDumpMoments =
    "pass:1,pass:64,pass:200,pass:398,exit-hold,exit";

// How the window shows the run.
struct WindowOptions {
    Scaling scaling = Scaling::sharp;
    bool square_pixels = false;
    bool integer_scale = false;
    bool fullscreen = false;
    // Emulation stops at this moment and the window keeps showing it.
    std::optional<DumpMoment> pause_at;
    // After the run: how many refreshes were shown and how evenly.
    bool pacing_report = false;
    // With --assets: the run starts again whenever an asset changes.
    bool watch = false;
};

struct RunOptions {
    bool headless = false;
    std::optional<std::string> image_path;  // nothing: the embedded image
    std::optional<std::string> assets_dir;  // --assets: the image packed from this folder
    std::vector<KeyPress> presses;
    std::vector<KeyHold> holds;
    std::optional<std::string> trace_path;
    std::optional<std::string> dump_dir;
    std::vector<DumpMoment>
        dump_moments;                   // filled with the default set when dump_dir is given alone
    uint64_t dump_every = 0;            // besides: every refresh whose number is a multiple; 0 none
    double refresh_hz = 0;              // 0: the VGA's own rates
    bool refresh_from_monitor = false;  // --refresh host: the window's monitor sets the rate
    double max_seconds = 600;
    bool max_seconds_given = false;  // a window run has a limit only when one is given
    std::string font_path;
    bool font_given = false;  // named on the command line, so checked even when not needed
    std::optional<std::string> music_path;      // nothing: the intro's own tune
    std::optional<std::string> audio_out_path;  // headless: the run's audio as a WAV file
    bool sound = false;  // the run's copy of the image offers sound (SoundIrq 7)
    WindowOptions window;
};

inline constexpr int kExitUsage = 2;

}  // namespace retrace::host
