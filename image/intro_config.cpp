#include "image/intro_config.h"

#include <nlohmann/json.hpp>

#include <set>

#include "image/cycle_table.h"
#include "image/number_text.h"
#include "image/utf8_text.h"

namespace image {

namespace {

using nlohmann::json;

class ConfigReader {
public:
    explicit ConfigReader(std::string path) : path_(std::move(path)) {}

    [[noreturn]] void fail(const std::string& what) const { throw ImageError(path_ + ": " + what); }

    // A JSON number or a string in decimal or 0x-hex, from 0 to maximum.
    uint32_t number(const json& value, const std::string& key, uint32_t maximum) const {
        std::optional<uint32_t> number;
        if (value.is_number_unsigned()) {
            const auto wide = value.get<uint64_t>();
            if (wide <= maximum) number = static_cast<uint32_t>(wide);
        } else if (value.is_string()) {
            number = parse_number(value.get<std::string>());
        }
        if (!number || *number > maximum) {
            fail(key + " is " + value.dump() + "; allowed: a number from 0 to " +
                 std::to_string(maximum) +
                 ", written as a JSON number or as a string in decimal or 0x-hex");
        }
        return *number;
    }

    const json& member(const json& object, const std::string& key, const std::string& where) const {
        const auto found = object.find(key);
        if (found == object.end())
            fail("no \"" + key + "\"" + (where.empty() ? "" : " in " + where));
        return *found;
    }

    void only_keys(const json& object, const std::set<std::string>& keys,
                   const std::string& where) const {
        for (const auto& [key, value] : object.items()) {
            if (!keys.contains(key)) {
                fail("unknown key \"" + key + "\"" + (where.empty() ? "" : " in " + where));
            }
        }
    }

    const json& array(const json& value, const std::string& key, size_t minimum,
                      size_t maximum) const {
        if (!value.is_array() || value.size() < minimum || value.size() > maximum) {
            const std::string count =
                minimum == maximum ? std::to_string(minimum)
                                   : std::to_string(minimum) + " to " + std::to_string(maximum);
            fail(key + " must be an array of " + count + " values");
        }
        return value;
    }

private:
    std::string path_;
};

}  // namespace

IntroConfig read_intro_config(const std::string& path) {
    const ConfigReader reader(path);
    json root;
    try {
        root = json::parse(read_file(path));
    } catch (const json::parse_error& error) {
        // nlohmann's message starts with its own tag, "[json.exception.parse_error.101] ".
        std::string message = error.what();
        if (const size_t tag_end = message.find("] "); tag_end != std::string::npos)
            message.erase(0, tag_end + 2);
        reader.fail("not valid JSON: " + message);
    }
    if (!root.is_object()) reader.fail("must hold one JSON object");
    reader.only_keys(
        root,
        {"sound_irq", "effect_flags", "exit_options", "start_colour", "cycle_table", "star_rows"},
        "");

    IntroConfig config;
    config.sound_irq =
        static_cast<uint8_t>(reader.number(reader.member(root, "sound_irq", ""), "sound_irq", 255));
    config.effect_flags = static_cast<uint8_t>(
        reader.number(reader.member(root, "effect_flags", ""), "effect_flags", 255));
    config.exit_options = static_cast<uint8_t>(
        reader.number(reader.member(root, "exit_options", ""), "exit_options", 255));

    const json& colour =
        reader.array(reader.member(root, "start_colour", ""), "start_colour", 3, 3);
    for (size_t i = 0; i < 3; ++i) {
        config.start_colour[i] = static_cast<uint8_t>(
            reader.number(colour[i], "start_colour[" + std::to_string(i) + "]", 63));
    }

    const json& table =
        reader.array(reader.member(root, "cycle_table", ""), "cycle_table", 1, kMaxCycleEntries);
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string where = "cycle_table[" + std::to_string(i) + "]";
        const json& entry = table[i];
        if (!entry.is_object())
            reader.fail(where + " must be an object with byte_count, entry_offset and down");
        reader.only_keys(entry, {"byte_count", "entry_offset", "down"}, where);
        CycleEntry cycle;
        cycle.byte_count = static_cast<uint16_t>(reader.number(
            reader.member(entry, "byte_count", where), where + ".byte_count", kByteCountMask));
        cycle.entry_offset = static_cast<uint16_t>(reader.number(
            reader.member(entry, "entry_offset", where), where + ".entry_offset", 0xFFFF));
        if (const auto down = entry.find("down"); down != entry.end()) {
            if (!down->is_boolean())
                reader.fail(where + ".down is " + down->dump() + "; allowed: true or false");
            cycle.down = down->get<bool>();
        }
        config.cycle_table.push_back(cycle);
    }

    const size_t row_count = config.star_rows.size();
    const json& rows =
        reader.array(reader.member(root, "star_rows", ""), "star_rows", row_count, row_count);
    for (size_t i = 0; i < row_count; ++i) {
        config.star_rows[i] = static_cast<uint8_t>(
            reader.number(rows[i], "star_rows[" + std::to_string(i) + "]", 255));
    }
    return config;
}

}  // namespace image
