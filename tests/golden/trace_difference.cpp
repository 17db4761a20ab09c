#include "trace_difference.h"

#include <istream>

#include <nlohmann/json.hpp>

namespace retrace::golden {
namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kQuotedAtMost = 60;

// A line as the trace has it: a pass or an event, told apart by their first field.
struct Line {
    std::string text;
    Json object;  // discarded (not an object) when the line is not one
    bool is_object() const { return object.is_object(); }
};

Line parse(std::string text) {
    Json object = Json::parse(text, nullptr, false);
    if (!object.is_object()) object = Json(Json::value_t::discarded);
    return {std::move(text), std::move(object)};
}

bool is_pass(const std::string& text) { return text.starts_with(R"({"pass":)"); }

// "pass 421", "event exit_hold after pass 611", "event video_mode before pass 1".
std::string what(const Line& line, uint64_t passes_before) {
    if (!line.is_object()) {
        const bool cut = line.text.size() > kQuotedAtMost;
        return "a line that is not a JSON object ('" + line.text.substr(0, kQuotedAtMost) +
               (cut ? "...')" : "')");
    }
    const Json& object = line.object;
    if (object.contains("pass")) return "pass " + object["pass"].dump();
    const Json event = object.value("event", Json());
    const std::string name = event.is_string()
                                 ? "event " + event.get<std::string>()
                                 : std::string("an object with neither pass nor event");
    if (passes_before == 0) return name + " before pass 1";
    return name + " after pass " + std::to_string(passes_before);
}

bool same_kind(const Line& a, const Line& b) {
    if (!a.is_object() || !b.is_object()) return false;
    if (a.object.contains("pass") != b.object.contains("pass")) return false;
    return a.object.contains("pass") ||
           a.object.value("event", Json()) == b.object.value("event", Json());
}

// Both lines are of the same kind: the first field, in the golden line's order, whose
// value is written differently.
std::string field_difference(const Line& golden, const Line& fresh) {
    for (const auto& [key, value] : golden.object.items()) {
        if (!fresh.object.contains(key)) {
            return key + " is " + value.dump() + " in the golden trace, missing in this run";
        }
        const std::string fresh_value = fresh.object[key].dump();
        if (value.dump() != fresh_value) {
            return key + " is " + value.dump() + " in the golden trace, " + fresh_value +
                   " in this run";
        }
    }
    for (const auto& [key, value] : fresh.object.items()) {
        if (!golden.object.contains(key)) {
            return key + " is missing in the golden trace, " + value.dump() + " in this run";
        }
    }
    return "the same fields and values, in another order or spacing";
}

}  // namespace

std::optional<std::string> first_difference(std::istream& golden, std::istream& fresh) {
    uint64_t passes = 0;  // passes before the line, in both traces alike
    for (uint64_t number = 1;; ++number) {
        std::string golden_text, fresh_text;
        const bool golden_has = static_cast<bool>(std::getline(golden, golden_text));
        const bool fresh_has = static_cast<bool>(std::getline(fresh, fresh_text));
        if (!golden_has && !fresh_has) return std::nullopt;
        const std::string at = " (line " + std::to_string(number) + ")";
        if (golden_has && fresh_has && golden_text == fresh_text) {
            if (is_pass(golden_text)) ++passes;
            continue;
        }
        if (!fresh_has) {
            return "this run's trace ends" + at + " where the golden trace goes on with " +
                   what(parse(golden_text), passes);
        }
        if (!golden_has) {
            return "the golden trace ends" + at + " where this run goes on with " +
                   what(parse(fresh_text), passes);
        }
        const Line expected = parse(golden_text);
        const Line seen = parse(fresh_text);
        if (!same_kind(expected, seen)) {
            return "the golden trace has " + what(expected, passes) + at + " where this run has " +
                   what(seen, passes);
        }
        return what(expected, passes) + at + ": " + field_difference(expected, seen);
    }
}

}  // namespace retrace::golden
