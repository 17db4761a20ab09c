#include "host/run/run_options.h"

#include "host/run/key_names.h"

namespace retrace::host {
namespace {

struct KeyAndWhen {
    pc::Key key;
    std::string_view when;
};

std::optional<KeyAndWhen> split_key(std::string_view text) {
    const size_t at = text.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    std::optional<pc::Key> key = find_key(text.substr(0, at));
    if (!key) return std::nullopt;
    return KeyAndWhen{*key, text.substr(at + 1)};
}

}  // namespace

std::optional<Scaling> parse_scaling(std::string_view text) {
    if (text == "sharp") return Scaling::sharp;
    if (text == "nearest") return Scaling::nearest;
    if (text == "smooth") return Scaling::smooth;
    return std::nullopt;
}

std::optional<KeyPress> parse_key_press(std::string_view text) {
    std::optional<KeyAndWhen> parts = split_key(text);
    if (!parts) return std::nullopt;
    if (parts->when.starts_with(kPassPrefix)) {
        std::optional<uint64_t> pass = parse_pass_number(parts->when.substr(kPassPrefix.size()));
        if (!pass) return std::nullopt;
        return KeyPress{parts->key, *pass, 0};
    }
    std::optional<double> seconds = parse_emulated_seconds(parts->when);
    if (!seconds) return std::nullopt;
    return KeyPress{parts->key, 0, *seconds};
}

std::optional<KeyHold> parse_key_hold(std::string_view text) {
    std::optional<KeyAndWhen> parts = split_key(text);
    if (!parts) return std::nullopt;
    const std::optional<SecondsSpan> span = parse_seconds_span(parts->when);
    if (!span) return std::nullopt;
    return KeyHold{parts->key, span->from, span->to};
}

}  // namespace retrace::host
