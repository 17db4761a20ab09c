#include "tools/artwork/intro_config.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <vector>

namespace artwork {

namespace {

// The star streaks' spawn attempt k reads image offset 121k mod 256, so the 65 bytes at
// offsets 0 to 64 are read in the order 51, 37, 23, 9, 60, ... (every 121st byte). In
// that order they take rows 1 to 142 from a golden-ratio sequence: each new star lands
// far from the ones just before it, and the 65 rows together spread evenly over the
// sky, each row at most once. Rows past 142 are left out: the sound menu's bytes
// already give rows 10, 13 and 32 to 122, and below row 142 the picture is water, band
// and floor.
constexpr int kStarOffsetStep = 121;
constexpr int kRowSourceSize = 256;
constexpr int kHighestRow = 142;

}  // namespace

std::array<uint8_t, kStarRowCount> star_rows() {
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    std::array<uint8_t, kStarRowCount> rows{};
    int read = 0;
    for (int attempt = 1; attempt <= kRowSourceSize; ++attempt) {
        const int offset = attempt * kStarOffsetStep % kRowSourceSize;
        if (offset >= kStarRowCount) continue;
        const double position = std::fmod(0.5 + read++ * golden, 1.0);
        rows[size_t(offset)] = uint8_t(1 + int(position * kHighestRow));
    }
    return rows;
}

std::string intro_config_json() {
    using nlohmann::ordered_json;
    const auto rows = star_rows();
    const ordered_json config = {
        {"sound_irq", 0},
        {"effect_flags", "0xBA"},
        {"exit_options", "0x03"},
        {"start_colour", {30, 0, 0}},
        {"cycle_table",
         ordered_json::array({{{"byte_count", 0}, {"entry_offset", 0}, {"down", false}}})},
        {"star_rows", ordered_json(std::vector<int>(rows.begin(), rows.end()))},
    };
    std::string text = "{\n";
    for (auto item = config.begin(); item != config.end(); ++item) {
        if (item != config.begin()) text += ",\n";
        text += "  " + ordered_json(item.key()).dump() + ": " + item.value().dump();
    }
    return text + "\n}\n";
}

}  // namespace artwork
