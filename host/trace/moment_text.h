// The numbers and moments of a run as the command line, the recorder and the page's
// links write them, read and written the one way for all of them. No option parser and
// no key names: the page builds this too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace retrace::host {

// "420": decimal digits alone, no sign, no spaces; nothing past 64 bits.
std::optional<uint64_t> parse_whole(std::string_view text);

// Any finite number from_chars reads in full ("60", "59.94", "6e1", "-1"), for the rates
// and factors the options bound themselves.
std::optional<double> parse_finite(std::string_view text);

// Longest emulated time the command line accepts, about eleven and a half days: far
// beyond any run, and well inside the machine's clock.
inline constexpr double kMaxEmulatedSeconds = 1'000'000;

// Emulated seconds from power-on: a plain decimal number up to kMaxEmulatedSeconds.
std::optional<double> parse_emulated_seconds(std::string_view text);

// "1-2.5": emulated seconds from and to, the end after the start.
struct SecondsSpan {
    double from = 0;
    double to = 0;
};
std::optional<SecondsSpan> parse_seconds_span(std::string_view text);

// A pass number from "pass:N": from 1, at most 32 bits.
std::optional<uint64_t> parse_pass_number(std::string_view digits);
// A refresh number from "refresh:N": from 0 (the one from power-on to the first retrace
// start), at most 32 bits.
std::optional<uint64_t> parse_refresh_number(std::string_view digits);

inline constexpr std::string_view kPassPrefix = "pass:";

// A moment of the run whose picture is dumped (or at which the window pauses).
struct DumpMoment {
    // pass: as pass N's frame_sync has uploaded the palette; refresh: what refresh N
    // showed, at its end; seconds: what the refresh on the screen at that emulated time
    // showed, at its end; exit_hold and exit: as the hold begins, before the return to DOS.
    enum class Kind : uint8_t { pass, exit_hold, exit, refresh, seconds };
    Kind kind = Kind::pass;
    uint64_t pass = 0;     // for Kind::pass, from 1
    uint64_t refresh = 0;  // for Kind::refresh, from 0 at power-on
    double seconds = 0;    // for Kind::seconds, from power-on

    friend bool operator==(const DumpMoment&, const DumpMoment&) = default;
};

// "pass:12", "refresh:900", "7.5", "exit-hold", "exit"; nothing when it is malformed.
std::optional<DumpMoment> parse_dump_moment(std::string_view text);

// "pass:12", "refresh:900", "7.5", "exit-hold", "exit": the moment as the command line
// names it.
std::string moment_label(const DumpMoment& moment);
// "pass-12", "refresh-900", "time-7.5s", "exit-hold", "exit": the file name of its dump
// without the extension.
std::string moment_file_stem(const DumpMoment& moment);
// Whether the refresh that has just ended is the moment's, for the moments told by
// refreshes and time: refresh N, or the first refresh to end at or after the time.
bool moment_ends_with_refresh(const DumpMoment& moment, uint64_t refresh, double seconds_now);

}  // namespace retrace::host
