// `retrace image show`: an image's configuration and state in words.
#include <array>
#include <set>
#include <sstream>

#include "charset/cp437.h"
#include "image/cycle_table.h"
#include "image/image.h"
#include "image/image_bytes.h"
#include "image/number_text.h"
#include "image/problem_text.h"
#include "image/utf8_text.h"
#include "model/flags.h"
#include "model/image_layout.h"

namespace retrace::image {

namespace {

using Image = std::span<const uint8_t>;

constexpr uint32_t kRowBytes = 320;
constexpr uint32_t kGlyphBytes = 928;
constexpr uint32_t kGlyphColumnBytes = 29;

std::string at(uint32_t offset) { return " (" + hex(offset, 4) + "): "; }

std::string effect_flags_text(uint8_t flags) {
    static constexpr std::array<const char*, 8> kNames = {
        "STAR_STREAKS", "PICTURE_REVEAL", "SPACE_POLL", "PALETTE_CYCLE",
        "SCROLLER",     "FADE_IN",        "FADE_OUT",   "SOUND_POLL",
    };
    std::string text = hex(flags, 2);
    if (flags == 0) return text + ", no effect: the frame loop ends at once";
    text += ",";
    for (size_t bit = 0; bit < kNames.size(); ++bit) {
        if (flags & (1u << bit)) text += std::string(" ") + kNames[bit];
    }
    return text;
}

std::string exit_options_text(uint8_t options) {
    std::string text = hex(options, 2) + ", ";
    text += (options & retrace::EXIT_PLAIN_COPY) ? "plain copy" : "scroll-in";
    text += (options & retrace::EXIT_TIMED) ? ", timed hold" : ", hold until Space";
    if (options & 0xFC) text += " (bits 2 to 7 have no meaning)";
    return text;
}

std::string reveal_text(Image image) {
    const uint16_t source = read_word(image, layout::kRevealSourceOffset);
    const uint8_t rows = image[layout::kRevealRowsRemaining];
    std::string text = "Divider " + std::to_string(image[layout::kRevealDivider]) +
                       ", SourceOffset " + hex(source, 4);
    if (source % kRowBytes == 0 && source < layout::kPictureSize) {
        text += " (picture row " + std::to_string(source / kRowBytes) + ")";
    }
    text += ", RowsRemaining " + std::to_string(rows);
    if (rows == 0) text += " (finished)";
    return text;
}

std::string scroller_text(Image image) {
    const uint16_t glyph_offset = read_word(image, layout::kScrollerGlyphOffset);
    const uint16_t position = read_word(image, layout::kScrollerTextPosition);
    std::string text = "FrameCounter " + std::to_string(image[layout::kScrollerFrameCounter]) +
                       ", GlyphOffset " + hex(glyph_offset, 4);
    if (glyph_offset < layout::kScrollFontSize &&
        glyph_offset % kGlyphBytes % kGlyphColumnBytes == 0) {
        text += " (glyph " + std::to_string(glyph_offset / kGlyphBytes) + ", column " +
                std::to_string(glyph_offset % kGlyphBytes / kGlyphColumnBytes) + ")";
    }
    text += ", TextPosition " + std::to_string(position);
    if (position == layout::kScrollTextLength)
        text += " (the end mark: the next fetch starts the text)";
    return text;
}

std::string fade_text(Image image, uint32_t state) {
    return "Divider " + std::to_string(image[state + layout::kFadeDivider]) + ", StepCount " +
           std::to_string(image[state + layout::kFadeStepCount]);
}

std::string star_spawn_text(Image image) {
    return "RowSource " + hex(read_word(image, layout::kStarRowSource), 4) + ", SpawnAllowed " +
           std::to_string(image[layout::kStarSpawnAllowed]) + ", SpawnCountdown " +
           std::to_string(image[layout::kStarSpawnCountdown]) + ", NextSpeed " +
           std::to_string(image[layout::kStarNextSpeed]);
}

std::string star_slots_text(Image image) {
    std::string used;
    size_t count = 0;
    for (uint32_t slot = 0; slot < layout::kStarSlotCount; ++slot) {
        const uint32_t base = layout::kStarSlots + slot * layout::kStarSlotSize;
        const uint16_t position = read_word(image, base + layout::kStarSlotPosition);
        if (position == 0) continue;
        ++count;
        used += "\n  slot " + std::to_string(slot) + ": row " +
                std::to_string(position / kRowBytes) + ", column " +
                std::to_string(position % kRowBytes) + ", speed " +
                std::to_string(image[base + layout::kStarSlotSpeed]);
    }
    if (count == 0) return "none in use";
    return std::to_string(count) + " in use" + used;
}

std::string cycle_table_text(Image image) {
    std::string entries;
    size_t count = 0;
    for (uint32_t index = 0; index < kMaxCycleEntries; ++index) {
        const uint32_t base = layout::kCycleTable + index * layout::kCycleEntrySize;
        const uint16_t word = read_word(image, base);
        if (index > 0 && word == layout::kCycleEndMark) break;
        const CycleEntry entry = entry_from_words(word, read_word(image, base + 2));
        ++count;
        entries += "\n  " + std::to_string(index) + ": " + cycle_entry_fields(entry) + ": " +
                   describe_cycle_entry(entry);
    }
    return std::to_string(count) + (count == 1 ? " entry" : " entries") + entries;
}

std::string palette_text(Image image, uint32_t palette) {
    const auto entry = [&](uint32_t i) {
        return std::array<uint8_t, 3>{image[palette + 3 * i], image[palette + 3 * i + 1],
                                      image[palette + 3 * i + 2]};
    };
    const auto colour = [](const std::array<uint8_t, 3>& c) {
        return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " +
               std::to_string(c[2]) + ")";
    };
    std::set<std::array<uint8_t, 3>> colours;
    for (uint32_t i = 0; i < 256; ++i) colours.insert(entry(i));
    if (colours.size() == 1) return "every entry " + colour(entry(0));
    return "varied, " + std::to_string(colours.size()) + " different colours; entry 0 " +
           colour(entry(0));
}

std::string scroll_text_as_indices(Image image) {
    std::string text = "glyph indices";
    for (uint32_t i = 0; i < layout::kScrollTextLength; ++i) {
        if (i % 20 == 0) text += "\n ";
        text += " " + std::to_string(image[layout::kScrollText + i]);
    }
    return text;
}

std::string scroll_text_as_characters(Image image, std::u32string_view charset) {
    std::u32string text;
    for (uint32_t i = 0; i < layout::kScrollTextLength; ++i) {
        const uint8_t index = image[layout::kScrollText + i];
        if (index < charset.size()) {
            text += charset[index];
        } else {
            // An index with no character in the charset shows as its number.
            text += U'[';
            for (const char digit : std::to_string(index)) text += static_cast<char32_t>(digit);
            text += U']';
        }
    }
    return "\"" + encode_utf8(text) + "\"";
}

std::string credits_text(Image image) {
    constexpr uint32_t kCreditsRow = 1;
    constexpr uint32_t kColumns = 80;
    std::u32string text;
    for (uint32_t column = 0; column < kColumns; ++column) {
        text += charset::cp437_to_unicode(
            image[layout::kExitScreen + (kCreditsRow * kColumns + column) * 2]);
    }
    while (!text.empty() && text.back() == U' ') text.pop_back();
    return "\"" + encode_utf8(text) + "\"";
}

std::string describe(Image image, std::optional<std::u32string_view> charset) {
    if (image.size() != layout::kSize) {
        return "not an intro image: " + std::to_string(image.size()) +
               " bytes; an intro image is exactly 108,944 bytes\n";
    }
    const uint8_t sound_irq = image[layout::kSoundIrq];
    std::ostringstream out;
    out << "SoundIrq" << at(layout::kSoundIrq) << int(sound_irq)
        << (sound_irq == 0 ? ", off" : ", offered: the sound menu asks for the interrupt line")
        << "\n";
    out << "EffectFlags" << at(layout::kEffectFlags)
        << effect_flags_text(image[layout::kEffectFlags]) << "\n";
    out << "ExitOptions" << at(layout::kExitOptions)
        << exit_options_text(image[layout::kExitOptions]) << "\n";
    out << "PictureSegment" << at(layout::kPictureSegment)
        << hex(read_word(image, layout::kPictureSegment), 4) << ", FontSegment "
        << hex(read_word(image, layout::kFontSegment), 4) << ", SoundDriverSegment "
        << hex(read_word(image, layout::kSoundDriverSegment), 4) << ", SoundDriverArgument "
        << hex(read_word(image, layout::kSoundDriverArgument), 4) << "\n";
    out << "RevealState" << at(layout::kRevealState) << reveal_text(image) << "\n";
    out << "ScrollerState" << at(layout::kScrollerState) << scroller_text(image) << "\n";
    out << "FadeInState" << at(layout::kFadeInState) << fade_text(image, layout::kFadeInState)
        << "\n";
    out << "FadeOutState" << at(layout::kFadeOutState) << fade_text(image, layout::kFadeOutState)
        << "\n";
    out << "StarSpawnState" << at(layout::kStarSpawnState) << star_spawn_text(image) << "\n";
    out << "StarSlots" << at(layout::kStarSlots) << star_slots_text(image) << "\n";
    out << "CycleTable" << at(layout::kCycleTable) << cycle_table_text(image) << "\n";
    out << "CurrentPalette" << at(layout::kCurrentPalette)
        << palette_text(image, layout::kCurrentPalette) << "\n";
    out << "TargetPalette" << at(layout::kTargetPalette)
        << palette_text(image, layout::kTargetPalette) << "\n";
    out << "ScrollText" << at(layout::kScrollText)
        << (charset ? scroll_text_as_characters(image, *charset) : scroll_text_as_indices(image))
        << "\n";
    out << "Credits row" << at(layout::kExitScreen + 160) << credits_text(image) << "\n";
    if (const auto problem = check_image(image)) {
        out << "Problem: " << problem_text(*problem) << "\n";
    } else {
        out << "Check: valid intro image\n";
    }
    return out.str();
}

}  // namespace

std::string describe_image(std::span<const uint8_t> image) { return describe(image, std::nullopt); }

std::string describe_image(std::span<const uint8_t> image, std::u32string_view charset) {
    return describe(image, charset);
}

}  // namespace retrace::image
