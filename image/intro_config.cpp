#include "image/intro_config.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "image/cycle_table.h"
#include "image/number_text.h"

namespace retrace::image {

namespace {

using nlohmann::json;

// Each number of the file by name ("star_rows[3]", "cycle_table[0].byte_count"), with
// its indices written "[]", and the most it may hold.
struct NumberField {
    std::string_view name;
    uint32_t maximum;
};

constexpr NumberField kNumberFields[] = {
    {"sound_irq", 255},
    {"effect_flags", 255},
    {"exit_options", 255},
    {"start_colour[]", 63},
    {"cycle_table[].byte_count", kByteCountMask},
    {"cycle_table[].entry_offset", 0xFFFF},
    {"star_rows[]", 255},
};

std::optional<uint32_t> maximum_of(std::string_view name) {
    std::string field;
    for (size_t i = 0; i < name.size(); ++i) {
        field += name[i];
        if (name[i] == '[') i = name.find(']', i) - 1;
    }
    for (const NumberField& number : kNumberFields) {
        if (number.name == field) return number.maximum;
    }
    return std::nullopt;
}

std::string allowed_numbers(uint32_t maximum) {
    return "allowed: a number from 0 to " + std::to_string(maximum) +
           ", written as a whole JSON number in digits or as a string in decimal or 0x-hex";
}

// A value as a message shows it, on one line and short.
std::string shown(const json& value) {
    if (value.is_array()) return "an array";
    if (value.is_object()) return "an object";
    constexpr size_t kLongest = 40;
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > kLongest) {
        size_t cut = kLongest;
        while ((static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;  // a whole character
        text = text.substr(0, cut) + "...";
    }
    return text;
}

std::string quoted_key(const std::string& key) { return shown(json(key)); }

// A key as part of a name: as it is when it is a plain word, as in every key the file
// has, otherwise quoted, so that no message runs over more than one line.
std::string name_part(const std::string& key) {
    const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
    return plain ? key : quoted_key(key);
}

// Whether a JSON number's text, with a fraction or an exponent, stands for a whole
// number: its last digit that is not zero lies at or above the units.
bool is_whole(std::string_view text) {
    size_t at = text.starts_with('-') ? 1 : 0;
    std::string digits;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') digits += text[at++];
    const int64_t whole_digits = static_cast<int64_t>(digits.size());
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') digits += text[at++];
    }
    int64_t exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        // Past a few million the answer no longer changes: the text is at most 64 KiB.
        for (; at < text.size(); ++at)
            exponent = std::min<int64_t>(exponent * 10 + (text[at] - '0'), 1 << 24);
        if (negative) exponent = -exponent;
    }
    const size_t last = digits.find_last_not_of('0');
    if (last == std::string::npos) return true;  // zero
    const int64_t fraction_digits = static_cast<int64_t>(last + 1) - whole_digits;
    return fraction_digits <= exponent;
}

bool is_zero(std::string_view text) {
    const size_t end = text.find_first_of("eE");
    return text.substr(0, end).find_first_not_of("-0.") == std::string_view::npos;
}

// Why a number the DOM holds as a signed or floating-point value is not one of the file's
// numbers, from the way it was written: ", a negative zero", or nothing for a plain
// negative or too large number.
std::string why_not_allowed(std::string_view text) {
    const bool negative = text.starts_with('-');
    const bool plain = text.find_first_of(".eE") == std::string_view::npos;
    if (negative && is_zero(text)) return ", a negative zero";
    if (plain) return "";
    if (!is_whole(text)) return ", not a whole number";
    return ", written with a fraction or an exponent";
}

// A first pass through nlohmann's SAX interface, for what its DOM forgets: a key given
// twice (the DOM keeps the last one silently), and how each number was written (the
// DOM keeps a negative zero as 0 and 1e-446 as 0.0). It also turns a number too large
// for a double, which the DOM parser throws as a bare exception, into a message.
class FileScan final : public nlohmann::json_sax<json> {
public:
    // The text of every number that is not a plain whole number in digits, by name.
    std::map<std::string, std::string> number_texts;
    // Set when the scan stopped on a fault.
    std::string fault;

    bool null() override { return value_seen(); }
    bool boolean(bool) override { return value_seen(); }
    bool number_integer(number_integer_t value) override {
        // Only a text with a minus sign comes here, so 0 was written "-0".
        number_texts[name_of_value()] = value == 0 ? "-0" : std::to_string(value);
        return true;
    }
    bool number_unsigned(number_unsigned_t) override { return value_seen(); }
    bool number_float(number_float_t, const string_t& text) override {
        number_texts[name_of_value()] = text;
        return true;
    }
    bool string(string_t&) override { return value_seen(); }
    bool binary(binary_t&) override { return value_seen(); }
    bool start_object(std::size_t) override {
        open(false);
        return true;
    }
    bool key(string_t& key) override {
        Frame& object = frames_.back();
        if (!object.keys.insert(key).second) {
            fault = "duplicate key " + quoted_key(key) +
                    (object.name.empty() ? "" : " in " + object.name) +
                    "; each key may be given once";
            return false;
        }
        object.key = name_part(key);
        return true;
    }
    bool end_object() override {
        frames_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        open(true);
        return true;
    }
    bool end_array() override {
        frames_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string& token, const json::exception& error) override {
        constexpr int kNumberOverflow = 406;
        if (error.id == kNumberOverflow) {
            const std::string name = name_of_value();
            const std::optional<uint32_t> maximum = maximum_of(name);
            fault = name + " is " + token + ", too large for a number" +
                    (maximum ? "; " + allowed_numbers(*maximum) : "");
        } else {
            // nlohmann's message starts with its own tag, "[json.exception.parse_error.101] ".
            std::string message = error.what();
            if (const size_t tag_end = message.find("] "); tag_end != std::string::npos)
                message.erase(0, tag_end + 2);
            fault = "not valid JSON: " + message;
        }
        return false;
    }

private:
    struct Frame {
        std::string name;
        bool array = false;
        size_t next_index = 0;
        std::string key;
        std::set<std::string> keys;
    };

    void open(bool array) {
        Frame frame;
        frame.name = name_of_value();
        frame.array = array;
        frames_.push_back(std::move(frame));
    }

    bool value_seen() {
        name_of_value();
        return true;
    }

    // The name of the value that comes now, as the reader's messages write it; moves an
    // array on to its next element.
    std::string name_of_value() {
        if (frames_.empty()) return "";
        Frame& parent = frames_.back();
        if (parent.array) return parent.name + "[" + std::to_string(parent.next_index++) + "]";
        return parent.name.empty() ? parent.key : parent.name + "." + parent.key;
    }

    std::vector<Frame> frames_;
};

// Reads the file's values into an IntroConfig. Each step gives false once it has met a
// fault, which it keeps, so that the first fault met is what the file is refused for.
class ConfigReader {
public:
    ConfigReader(std::string name, std::map<std::string, std::string> number_texts)
        : name_(std::move(name)), number_texts_(std::move(number_texts)) {}

    Result<IntroConfig> read(const json& root) {
        IntroConfig config;
        if (!read_config(root, config)) return Refusal{name_ + ": " + fault_};
        return config;
    }

private:
    bool read_config(const json& root, IntroConfig& config) {
        if (!root.is_object()) return fail("must hold one JSON object");
        return only_keys(root,
                         {"sound_irq", "effect_flags", "exit_options", "start_colour",
                          "cycle_table", "star_rows"},
                         "") &&
               number_member(root, "sound_irq", "", config.sound_irq) &&
               number_member(root, "effect_flags", "", config.effect_flags) &&
               number_member(root, "exit_options", "", config.exit_options) &&
               byte_array(root, "start_colour", config.start_colour) &&
               cycle_table(root, config.cycle_table) &&
               byte_array(root, "star_rows", config.star_rows);
    }

    bool fail(const std::string& what) {
        fault_ = what;
        return false;
    }

    // A JSON number or a string in decimal or 0x-hex, from 0 to the field's maximum.
    template <typename Field>
    bool number(const json& value, const std::string& key, Field& field) {
        const uint32_t maximum = maximum_of(key).value();
        std::optional<uint32_t> number;
        std::string found = shown(value);
        if (value.is_number_unsigned()) {
            const auto wide = value.get<uint64_t>();
            if (wide <= maximum) number = static_cast<uint32_t>(wide);
        } else if (value.is_string()) {
            number = parse_number(value.get<std::string>());
        } else if (const auto text = number_texts_.find(key); text != number_texts_.end()) {
            found = text->second + why_not_allowed(text->second);
        }
        if (!number || *number > maximum)
            return fail(key + " is " + found + "; " + allowed_numbers(maximum));
        field = static_cast<Field>(*number);
        return true;
    }

    // The member's value, or nothing once it is found missing.
    const json* member(const json& object, const std::string& key, const std::string& where) {
        const auto found = object.find(key);
        if (found != object.end()) return &*found;
        fail("no \"" + key + "\"" + (where.empty() ? "" : " in " + where));
        return nullptr;
    }

    // A number held by key in the object at where (empty: the file's own object).
    template <typename Field>
    bool number_member(const json& object, const std::string& key, const std::string& where,
                       Field& field) {
        const json* value = member(object, key, where);
        return value && number(*value, where.empty() ? key : where + "." + key, field);
    }

    bool only_keys(const json& object, const std::set<std::string>& keys,
                   const std::string& where) {
        for (const auto& [key, value] : object.items()) {
            if (!keys.contains(key))
                return fail("unknown key " + quoted_key(key) +
                            (where.empty() ? "" : " in " + where));
        }
        return true;
    }

    bool array(const json& value, const std::string& key, size_t minimum, size_t maximum) {
        if (value.is_array() && value.size() >= minimum && value.size() <= maximum) return true;
        const std::string count = minimum == maximum
                                      ? std::to_string(minimum)
                                      : std::to_string(minimum) + " to " + std::to_string(maximum);
        return fail(key + " must be an array of " + count + " values");
    }

    // An array of exactly as many numbers as the field holds bytes.
    template <size_t Size>
    bool byte_array(const json& root, const std::string& key, std::array<uint8_t, Size>& field) {
        const json* value = member(root, key, "");
        if (!value || !array(*value, key, Size, Size)) return false;
        for (size_t i = 0; i < Size; ++i) {
            if (!number((*value)[i], key + "[" + std::to_string(i) + "]", field[i])) return false;
        }
        return true;
    }

    bool cycle_table(const json& root, std::vector<CycleEntry>& cycle_table) {
        const json* table = member(root, "cycle_table", "");
        if (!table || !array(*table, "cycle_table", 1, kMaxCycleEntries)) return false;
        for (size_t i = 0; i < table->size(); ++i) {
            const std::string where = "cycle_table[" + std::to_string(i) + "]";
            const json& entry = (*table)[i];
            if (!entry.is_object())
                return fail(where + " must be an object with byte_count, entry_offset and down");
            CycleEntry cycle;
            if (!only_keys(entry, {"byte_count", "entry_offset", "down"}, where) ||
                !number_member(entry, "byte_count", where, cycle.byte_count) ||
                !number_member(entry, "entry_offset", where, cycle.entry_offset))
                return false;
            if (const auto down = entry.find("down"); down != entry.end()) {
                if (!down->is_boolean())
                    return fail(where + ".down is " + shown(*down) + "; allowed: true or false");
                cycle.down = down->get<bool>();
            }
            cycle_table.push_back(cycle);
        }
        return true;
    }

    std::string name_;
    std::map<std::string, std::string> number_texts_;
    std::string fault_;
};

}  // namespace

Result<IntroConfig> read_intro_config(const std::string& path) {
    const Result<std::string> text = read_input_file(path, kIntroConfigFile);
    if (!text) return text.refusal();
    return parse_intro_config(*text, path);
}

Result<IntroConfig> parse_intro_config(std::string_view text, const std::string& name) {
    FileScan scan;
    if (!json::sax_parse(text, &scan)) return Refusal{name + ": " + scan.fault};
    // The scan found the text whole and valid, so the DOM parser takes it as it is.
    const json root = json::parse(text);
    return ConfigReader(name, std::move(scan.number_texts)).read(root);
}

}  // namespace retrace::image
