// What `retrace record` is asked for, beside the options of the run it plays.
#pragma once

#include <optional>
#include <string>

#include "host/display/scaling.h"
#include "host/display/scaling_mode.h"
#include "host/record/recording_span.h"
#include "host/run/run_options.h"

namespace retrace::host::record {

inline constexpr Size kDefaultFrameSize{1280, 960};
// A lossless recording's: mode 13h's pixels 5 x 6 each, with nearest scaling, so that
// every pixel is one of the screen's own.
inline constexpr Size kLosslessFrameSize{1600, 1200};
inline constexpr int kSmallestSide = 16;
inline constexpr int kLargestSide = 8192;

struct RecordOptions {
    std::string output;
    std::optional<Size> size;  // kDefaultFrameSize, or with --lossless kLosslessFrameSize
    std::optional<int> fps;    // 0: the emulated display's own rate
    std::optional<Scaling> scaling;
    bool lossless = false;
    std::optional<SpanMoment> from, to;
    bool quiet = false;
    RunOptions run;
};

// "1280x960": two whole numbers; nothing when malformed (the size's limits are checked
// by the recording).
std::optional<Size> parse_frame_size(std::string_view text);
// "native", "60", "50", "30": 0 for native.
std::optional<int> parse_frame_rate(std::string_view text);

// Records the run into options.output; returns the exit code: 2 for bad input (before
// anything is written), 1 when the file could not be written whole, 128 + the signal
// when interrupted (the partial file removed in both), and otherwise as a headless
// run's. `terminal`: err is a terminal, and the progress is a bar drawn over itself.
int record(const RecordOptions& options, std::ostream& out, std::ostream& err, bool terminal);

}  // namespace retrace::host::record
