#include "tools/artwork/intro_config.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <vector>

namespace retrace::artwork {

namespace {

// The star streaks' spawn attempt k reads image offset 121k mod 256, so the 65 bytes at
// offsets 0 to 64 are read in the order 51, 37, 23, 9, 60, ... (every 121st byte). A star
// shows only over colour 0, and the picture keeps colour 0 for the rows 149 to 182 of the
// scroller's band: after the reveal only stars in rows 149 to 167 (the lowest row a star
// may take) are seen. In reading order the bytes take turns:
//   - rows 149 to 151, between the picture and the scroller's band, where the streaks
//     run clean along the top of the letters;
//   - rows of the sky that the sound menu's bytes leave out (they give rows 10, 13 and 32
//     to 122): while the reveal smears the black band over the whole screen, these stars
//     and the menu's fill the sky with streaks from top to bottom;
//   - rows 152 to 167, the upper half of the band, where the streaks pass through the
//     gaps between the letters; the scroller carries each pixel a streak leaves there to
//     the left, so these stars leave a drift of sparks behind the text.
// Each kind takes its rows from a golden-ratio sequence, so each new star lands far from
// the ones just before it and the rows together spread evenly.
constexpr int kStarOffsetStep = 121;
constexpr int kRowSourceSize = 256;
constexpr int kBandTop = 149;
constexpr int kScrollerTop = 152;
constexpr int kLowestStarRow = 167;

// Rows 1 to 148 that no byte of the sound menu gives.
std::vector<int> sky_rows_left_out() {
    std::vector<int> rows;
    for (int row = 1; row < kBandTop; ++row)
        if (row != 10 && row != 13 && (row < 32 || row > 122)) rows.push_back(row);
    return rows;
}

}  // namespace

std::array<uint8_t, kStarRowCount> star_rows() {
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    std::vector<int> above_letters;
    std::vector<int> behind_letters;
    for (int row = kBandTop; row < kScrollerTop; ++row) above_letters.push_back(row);
    for (int row = kScrollerTop; row <= kLowestStarRow; ++row) behind_letters.push_back(row);
    const std::array<std::vector<int>, 3> kinds = {above_letters, sky_rows_left_out(),
                                                   behind_letters};
    std::array<int, 3> stars{};

    std::array<uint8_t, kStarRowCount> rows{};
    int read = 0;
    for (int attempt = 1; attempt <= kRowSourceSize; ++attempt) {
        const int offset = attempt * kStarOffsetStep % kRowSourceSize;
        if (offset >= kStarRowCount) continue;
        const size_t kind = size_t(read++ % 3);
        const double position = std::fmod(0.5 + stars[kind]++ * golden, 1.0);
        rows[size_t(offset)] = uint8_t(kinds[kind][size_t(position * double(kinds[kind].size()))]);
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

}  // namespace retrace::artwork
