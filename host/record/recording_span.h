// Where a recording begins and ends: --from and --to as moments of the run, and the
// refreshes they take in, found in the run's survey.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/record/run_survey.h"
#include "host/run/refusal.h"
#include "host/run/run_options.h"

namespace retrace::host::record {

// A moment as --dump-at names it (host/trace/moment_text's DumpMoment): pass:N (the refresh
// whose palette pass N uploaded, the first to show what it drew), exit-hold, exit, or
// emulated seconds from power-on; refresh:N is not taken.
using SpanMoment = DumpMoment;

std::optional<SpanMoment> parse_span_moment(std::string_view text);

// Whether `to` comes before `from` whatever the run does: both passes, both times, or
// the exit's moments against passes and each other.
bool comes_before(const SpanMoment& to, const SpanMoment& from);

// The refresh on the screen at the moment, once the survey has come to it.
std::optional<uint64_t> refresh_at(const RunSurvey& survey, const SpanMoment& moment);

struct RecordingSpan {
    uint64_t first = 0;         // refreshes counted from power-on
    uint64_t last = 0;          // taken in
    pc::Time origin = 0;        // the first one's start
    pc::Time end = 0;           // the last one's end
    bool ends_at_exit = false;  // the last is the refresh the program ended in
};

// The refreshes from `from` (or power-on) to `to` (or the program's end); refused when a
// moment never came or `to` came before `from`.
Result<RecordingSpan> span_of(const RunSurvey& survey, const std::optional<SpanMoment>& from,
                              const std::optional<SpanMoment>& to);

}  // namespace retrace::host::record
