#include "host/trace/moment_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace retrace::host {

constexpr std::string_view kRefreshPrefix = "refresh:";

namespace {

template <typename Number>
bool read_whole(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc{} && stop == end;
}

bool all_digits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

#if !defined(__cpp_lib_to_chars)
// Where the C++ library reads no floating point (the page's), the whole and fractional
// digits are each read as an integer: strtod would bring the C library's whole decimal
// reader into the page (a tenth of its size). Within a few units of the last place; the
// digits past the eighteenth change nothing a double keeps.
std::optional<double> decimal_from_digits(std::string_view whole, std::string_view fraction) {
    uint64_t whole_value = 0;
    uint64_t fraction_value = 0;
    if (fraction.size() > 18) fraction = fraction.substr(0, 18);
    if ((!whole.empty() && !read_whole(whole, whole_value)) ||
        (!fraction.empty() && !read_whole(fraction, fraction_value)))
        return std::nullopt;
    double scale = 1;  // a power of ten to 10^18, exact in a double
    for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    return static_cast<double>(whole_value) + static_cast<double>(fraction_value) / scale;
}
#endif

// The shortest decimal that reads back as the same number: 7.5, not 7.500000.
std::string seconds_text(double seconds) {
#if defined(__cpp_lib_to_chars)
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, seconds);
    if (error == std::errc{}) return std::string(text, end);
#endif
    return std::to_string(seconds);
}

}  // namespace

std::optional<uint64_t> parse_whole(std::string_view text) {
    uint64_t value = 0;
    if (!all_digits(text) || !read_whole(text, value)) return std::nullopt;
    return value;
}

namespace {

// "7.5", "7", ".5", "7.": a plain decimal number, no sign, exponent, "inf" or "nan".
std::optional<double> parse_plain_decimal(std::string_view text) {
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!all_digits(whole) || !all_digits(fraction) || (whole.empty() && fraction.empty()))
        return std::nullopt;
#if defined(__cpp_lib_to_chars)
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (error != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
#else
    return decimal_from_digits(whole, fraction);
#endif
}

}  // namespace

std::optional<double> parse_finite(std::string_view text) {
#if defined(__cpp_lib_to_chars)
    double value = 0;
    if (!read_whole(text, value) || !std::isfinite(value)) return std::nullopt;
    return value;
#else
    return parse_plain_decimal(text);
#endif
}

std::optional<double> parse_emulated_seconds(std::string_view text) {
    const std::optional<double> seconds = parse_plain_decimal(text);
    if (!seconds || *seconds > kMaxEmulatedSeconds) return std::nullopt;
    return seconds;
}

std::optional<SecondsSpan> parse_seconds_span(std::string_view text) {
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::optional<double> from = parse_emulated_seconds(text.substr(0, dash));
    const std::optional<double> to = parse_emulated_seconds(text.substr(dash + 1));
    if (!from || !to || *to <= *from) return std::nullopt;
    return SecondsSpan{*from, *to};
}

std::optional<uint64_t> parse_pass_number(std::string_view digits) {
    const std::optional<uint64_t> pass = parse_whole(digits);
    if (!pass || *pass == 0 || *pass > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return pass;
}

std::optional<uint64_t> parse_refresh_number(std::string_view digits) {
    const std::optional<uint64_t> refresh = parse_whole(digits);
    if (!refresh || *refresh > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return refresh;
}

std::optional<DumpMoment> parse_dump_moment(std::string_view text) {
    if (text == "exit-hold") return DumpMoment{DumpMoment::Kind::exit_hold, 0};
    if (text == "exit") return DumpMoment{DumpMoment::Kind::exit, 0};
    if (text.starts_with(kRefreshPrefix)) {
        std::optional<uint64_t> refresh = parse_refresh_number(text.substr(kRefreshPrefix.size()));
        if (!refresh) return std::nullopt;
        return DumpMoment{DumpMoment::Kind::refresh, 0, *refresh};
    }
    if (std::optional<double> seconds = parse_emulated_seconds(text))
        return DumpMoment{DumpMoment::Kind::seconds, 0, 0, *seconds};
    if (!text.starts_with(kPassPrefix)) return std::nullopt;
    std::optional<uint64_t> pass = parse_pass_number(text.substr(kPassPrefix.size()));
    if (!pass) return std::nullopt;
    return DumpMoment{DumpMoment::Kind::pass, *pass};
}

std::string moment_label(const DumpMoment& moment) {
    switch (moment.kind) {
        case DumpMoment::Kind::pass: return "pass:" + std::to_string(moment.pass);
        case DumpMoment::Kind::exit_hold: return "exit-hold";
        case DumpMoment::Kind::exit: return "exit";
        case DumpMoment::Kind::refresh: return "refresh:" + std::to_string(moment.refresh);
        case DumpMoment::Kind::seconds: return seconds_text(moment.seconds);
    }
    return {};
}

std::string moment_file_stem(const DumpMoment& moment) {
    switch (moment.kind) {
        case DumpMoment::Kind::pass: return "pass-" + std::to_string(moment.pass);
        case DumpMoment::Kind::refresh: return "refresh-" + std::to_string(moment.refresh);
        case DumpMoment::Kind::seconds: return "time-" + seconds_text(moment.seconds) + "s";
        case DumpMoment::Kind::exit_hold:
        case DumpMoment::Kind::exit: break;
    }
    return moment_label(moment);
}

bool moment_ends_with_refresh(const DumpMoment& moment, uint64_t refresh, double seconds_now) {
    if (moment.kind == DumpMoment::Kind::refresh) return moment.refresh == refresh;
    return moment.kind == DumpMoment::Kind::seconds && seconds_now >= moment.seconds;
}

}  // namespace retrace::host
