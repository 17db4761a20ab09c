// The life of a run, in a window or headless: everything checked before it starts, the
// outputs opened once it is sure to, the sound driver fitted, the intro played to its
// end (or stopped early, cleanly), and the files finished after it.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/wav_writer.h"
#include "host/run/music_on_first_call.h"
#include "host/run/refusal.h"
#include "host/run/run_options.h"
#include "host/run/run_stop.h"
#include "host/run/run_watcher.h"
#include "host/trace/dumps.h"
#include "host/trace/trace_writer.h"
#include "output/output_file.h"
#include "pc/machine.h"
#include "pc/vga/text_font.h"

namespace retrace::host {

// Exit codes besides the intro's own return code (and kExitSignalBase + a signal).
using retrace::kExitWriteFailed;          // an output could not be written: the run stopped
inline constexpr int kExitTimeLimit = 3;  // --max-seconds reached
inline constexpr int kExitMachineFault = 4;

struct RunMusic {
    std::vector<uint8_t> file;  // --music's bytes; empty for the built-in tune
    std::string name;
    std::span<const uint8_t> bytes() const;
};

// Everything a run needs, checked before it starts.
struct PreparedRun {
    std::vector<uint8_t> image_bytes;  // empty for the embedded image as it is
    std::string image_name;
    std::optional<pc::TextFont> font;  // when the display or a picture needs it
    std::unique_ptr<Dumper> dumper;
    // The music the sound driver plays, when the image offers sound or --music is given:
    // --music's file, read and its header checked, or the intro's own tune. It is loaded
    // only when the intro first calls the driver and there is somewhere to play it.
    std::optional<RunMusic> music;
    std::unique_ptr<MusicOnFirstCall> sound_driver;
    std::unique_ptr<pc::Observer> silent_notice;

    // The output files, checked by prepare_run and created by open_outputs.
    std::optional<std::string> trace_path;
    std::optional<std::string> audio_out_path;
    std::unique_ptr<TraceWriter> trace;
    std::unique_ptr<audio::WavWriter> audio_out;  // --audio-out
    // An output goes to standard output, so the run's own messages go with the errors.
    bool output_on_standard_output = false;
    // The host ended the run before the intro did (its window closed): a picture of a
    // moment it never came to is no failure.
    bool ended_by_host = false;

    std::span<const uint8_t> image() const;
    // Whether an output has gone wrong (a failed write, a full audio file): the run
    // should stop.
    bool output_went_wrong() const;
};

// Packs the image from an assets folder into `image`; what is wrong (no such folder, an
// asset that breaks a rule) when it does not build.
std::optional<Refusal> pack_assets(const std::string& folder, std::vector<uint8_t>& image);

// Checks the image (built_image, when given, is the one packed from --assets already;
// with --sound, the run's copy is made to offer sound), the music, the dump folder, the
// font (always when named on the command line or display_draws_text, as a window does,
// otherwise only for pictures that may show the text screen), the audio file and the
// trace file, in that order, then that no output is an input or another output, and
// last that --music and --audio-out have sound to work on; refused at the first problem.
// Creates no file. command_outputs are the files the command itself writes (a
// recording, a sheet), checked against the run's inputs and outputs with them.
Result<PreparedRun> prepare_run(const RunOptions& options, bool display_draws_text,
                                const std::vector<uint8_t>* built_image = nullptr,
                                const std::vector<output::RunFile>& command_outputs = {});

// Creates the trace and audio files, once the run is sure to start; why not, with nothing
// left behind, when one cannot be.
std::optional<Refusal> open_outputs(PreparedRun& run);

// Fits the sound driver into the machine, playing the run's music into `sink`. With no
// sink (or no music) the intro runs as chosen and silent: when sound is chosen, its first
// driver call writes one line on err saying so and why (`silent_reason`), and the music
// is never loaded. Music that fails to load at that call says so in one line, and the
// intro runs silent.
void fit_sound_driver(PreparedRun& run, pc::Machine& machine, audio::AudioSink* sink,
                      const std::string& silent_reason, std::ostream& err);

// Runs the intro to its end and gives the exit code: the intro's own, kExitTimeLimit
// when the machine reached `limit_seconds`, kExitMachineFault for a fault, and 0 when
// the host stopped the run itself (host_stopped says so when asked).
int play_intro(pc::Machine& machine, const RunWatcher& watcher, std::optional<double> limit_seconds,
               const std::function<bool()>& host_stopped, std::ostream& err);

// After the run: every output finished that can be (the trace flushed, the audio file's
// header filled in, each put in place) and the one that went wrong removed, the pictures
// reported, and the exit code: kExitWriteFailed with one line for each output that went
// wrong, otherwise the host's reason or signal that stopped the run (one line, its exit
// code), otherwise exit_code, turned into kExitWriteFailed when it is 0 and a picture
// asked for was never taken (the run never came to its moment) or the music, checked
// before the run, could not be loaded.
int finish_run(PreparedRun& run, int exit_code, const RunStop& stop, std::ostream& out,
               std::ostream& err);

}  // namespace retrace::host
