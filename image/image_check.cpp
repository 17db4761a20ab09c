// The rules an image must keep so that every step of the intro stays inside its buffers
// and behaves as the data model describes. Checked in the order of the image offsets, so
// that the first problem reported is the one nearest the image's start.
#include <array>

#include "image/cycle_table.h"
#include "image/image.h"
#include "image/image_bytes.h"
#include "image/number_text.h"
#include "image/problem_text.h"
#include "model/flags.h"
#include "model/image_layout.h"

namespace retrace::image {

namespace {

using Image = std::span<const uint8_t>;
using Found = std::optional<Problem>;

constexpr uint32_t kScreenRows = 200;
constexpr uint32_t kRowBytes = 320;
constexpr uint32_t kScreenBytes = kScreenRows * kRowBytes;
constexpr uint32_t kGlyphColumnPair = 58;  // two 29-byte glyph columns, drawn per frame
constexpr uint8_t kLastGlyph = 39;
constexpr uint8_t kMaxStarSpeed = 6;
constexpr uint8_t kMaxFadeStepCount = 63;
constexpr uint8_t kMaxLevel = 63;

Found check_menu_text(Image image) {
    const uint32_t offset = layout::kMenuText + layout::kMenuTextSize - 1;
    if (image[offset] == '$') return std::nullopt;
    return Problem{"MenuText[198]", offset, hex(image[offset], 2),
                   "24h (\"$\"), the end of the text that DOS prints"};
}

Found check_reference_words(Image image) {
    struct Reference {
        const char* name;
        uint16_t offset;
        uint16_t stored;
        const char* meaning;
    };
    static constexpr std::array<Reference, 4> kReferences = {{
        {"PictureSegment", layout::kPictureSegment, layout::kStoredPictureSegment,
         "the Picture at image offset AF90h"},
        {"FontSegment", layout::kFontSegment, layout::kStoredFontSegment,
         "the ScrollFont at image offset 1E90h"},
        {"SoundDriverSegment", layout::kSoundDriverSegment, layout::kStoredSoundDriverSegment,
         "the sound driver 4,128 bytes below the image"},
        {"SoundDriverArgument", layout::kSoundDriverArgument, layout::kStoredSoundDriverArgument,
         "the paragraph just below the image"},
    }};
    for (const Reference& reference : kReferences) {
        const uint16_t value = read_word(image, reference.offset);
        if (value != reference.stored) {
            return Problem{reference.name, reference.offset, hex(value, 4),
                           hex(reference.stored, 4) + ", " + reference.meaning};
        }
    }
    return std::nullopt;
}

Found check_reveal_state(Image image) {
    const uint8_t rows = image[layout::kRevealRowsRemaining];
    const uint16_t source = read_word(image, layout::kRevealSourceOffset);
    const bool running = (image[layout::kEffectFlags] & retrace::PICTURE_REVEAL) != 0;
    if (rows == 0) {
        if (!running) return std::nullopt;  // a finished reveal: its step is never called again
        return Problem{"RevealState.RowsRemaining", layout::kRevealRowsRemaining,
                       "0 with PICTURE_REVEAL set",
                       "1 to 200; 0 only with PICTURE_REVEAL clear, once the reveal has finished"};
    }
    if (rows > kScreenRows) {
        return Problem{"RevealState.RowsRemaining", layout::kRevealRowsRemaining,
                       std::to_string(rows),
                       "1 to 200, so that no step writes below screen row 199"};
    }
    // Each step copies the row at SourceOffset and moves one row up; the last step reads
    // (RowsRemaining - 1) rows above the first.
    const uint32_t lowest = (rows - 1u) * kRowBytes;
    const uint32_t highest = kScreenBytes - kRowBytes;
    if (source < lowest || source > highest) {
        return Problem{"RevealState.SourceOffset", layout::kRevealSourceOffset,
                       hex_and_decimal(source, 4) + " with RowsRemaining " + std::to_string(rows),
                       std::to_string(lowest) + " to " + std::to_string(highest) +
                           " with RowsRemaining " + std::to_string(rows) +
                           ", so that every step reads a whole row of the Picture"};
    }
    return std::nullopt;
}

Found check_scroller_state(Image image) {
    const uint8_t counter = image[layout::kScrollerFrameCounter];
    const uint16_t glyph_offset = read_word(image, layout::kScrollerGlyphOffset);
    const uint16_t position = read_word(image, layout::kScrollerTextPosition);
    // An odd or zero counter never comes back to 0, so no glyph would ever be fetched.
    if (counter % 2 != 0 || counter < 2 || counter > 32) {
        return Problem{
            "ScrollerState.FrameCounter", layout::kScrollerFrameCounter, std::to_string(counter),
            "an even number from 2 to 32, so that it reaches 0 and fetches the next glyph"};
    }
    const uint32_t drawn = counter / 2u * kGlyphColumnPair;
    if (glyph_offset + drawn > layout::kScrollFontSize) {
        return Problem{
            "ScrollerState.GlyphOffset", layout::kScrollerGlyphOffset,
            hex_and_decimal(glyph_offset, 4) + " with FrameCounter " + std::to_string(counter),
            "0 to " + std::to_string(layout::kScrollFontSize - drawn) + " with FrameCounter " +
                std::to_string(counter) +
                ", so that the columns drawn before the next glyph lie inside the ScrollFont"};
    }
    if (position > layout::kScrollTextLength) {
        return Problem{"ScrollerState.TextPosition", layout::kScrollerTextPosition,
                       std::to_string(position),
                       "0 to 220, a position in the ScrollText (220: its end mark)"};
    }
    return std::nullopt;
}

Found check_fade_states(Image image) {
    const std::array<std::pair<const char*, uint16_t>, 2> fades = {{
        {"FadeInState.StepCount", layout::kFadeInState + layout::kFadeStepCount},
        {"FadeOutState.StepCount", layout::kFadeOutState + layout::kFadeStepCount},
    }};
    for (const auto& [name, offset] : fades) {
        if (image[offset] > kMaxFadeStepCount) {
            return Problem{name, offset, std::to_string(image[offset]),
                           "0 to 63, so that the fade still ends at its 64th action"};
        }
    }
    return std::nullopt;
}

Found check_star_spawn_state(Image image) {
    const uint8_t speed = image[layout::kStarNextSpeed];
    if (speed < 1 || speed > kMaxStarSpeed) {
        return Problem{"StarSpawnState.NextSpeed", layout::kStarNextSpeed, std::to_string(speed),
                       "1 to 6"};
    }
    return std::nullopt;
}

Found check_star_slots(Image image) {
    for (uint32_t slot = 0; slot < layout::kStarSlotCount; ++slot) {
        const uint32_t base = layout::kStarSlots + slot * layout::kStarSlotSize;
        const std::string name = "StarSlot[" + std::to_string(slot) + "]";
        const uint16_t position = read_word(image, base + layout::kStarSlotPosition);
        const uint8_t speed = image[base + layout::kStarSlotSpeed];
        if (position == 0) continue;  // a free slot: its speed is never read
        if (position >= kScreenBytes) {
            return Problem{name + ".Position", base + layout::kStarSlotPosition,
                           hex_and_decimal(position, 4),
                           "0 (a free slot) or a screen offset below 64000 (FA00h)"};
        }
        if (speed < 1 || speed > kMaxStarSpeed) {
            return Problem{name + ".Speed", base + layout::kStarSlotSpeed, std::to_string(speed),
                           "1 to 6 in an occupied slot"};
        }
    }
    return std::nullopt;
}

Found check_cycle_table(Image image) {
    for (uint32_t index = 0; index <= kMaxCycleEntries; ++index) {
        const uint32_t base = layout::kCycleTable + index * layout::kCycleEntrySize;
        const uint16_t count = read_word(image, base);
        if (index == 0 && count == layout::kCycleEndMark) {
            return Problem{"CycleTable[0] count word", base, "FFFFh, the end mark",
                           "a first entry: the table holds at least one"};
        }
        if (count == layout::kCycleEndMark) return std::nullopt;
        if (index == kMaxCycleEntries) {
            return Problem{"CycleTable end mark", base, hex(count, 4),
                           "FFFFh after at most 16 entries, within the table's 68 bytes"};
        }
        const CycleEntry entry = entry_from_words(count, read_word(image, base + 2));
        if (const auto fault = cycle_range_fault(entry)) {
            const std::string name = "CycleTable[" + std::to_string(index) + "]";
            if (fault->in_byte_count) {
                return Problem{name + ".ByteCount", base, std::to_string(entry.byte_count),
                               fault->allowed};
            }
            return Problem{name + ".EntryOffset", base + 2, std::to_string(entry.entry_offset),
                           fault->allowed};
        }
    }
    return std::nullopt;
}

Found check_palette(Image image, const char* name, uint32_t palette) {
    static constexpr std::array<const char*, 3> kComponents = {"red", "green", "blue"};
    for (uint32_t i = 0; i < layout::kPaletteSize; ++i) {
        const uint8_t level = image[palette + i];
        if (level > kMaxLevel) {
            return Problem{
                std::string(name) + "[" + std::to_string(i / 3) + "]." + kComponents[i % 3],
                palette + i, std::to_string(level), "0 to 63, a DAC level"};
        }
    }
    return std::nullopt;
}

Found check_palettes(Image image) {
    if (auto problem = check_palette(image, "CurrentPalette", layout::kCurrentPalette))
        return problem;
    return check_palette(image, "TargetPalette", layout::kTargetPalette);
}

Found check_scroll_text(Image image) {
    for (uint32_t i = 0; i < layout::kScrollTextLength; ++i) {
        const uint32_t offset = layout::kScrollText + i;
        const uint8_t index = image[offset];
        if (index <= kLastGlyph) continue;
        const std::string found = index == layout::kEndMark
                                      ? "FFh, an end mark before the 220th index"
                                      : std::to_string(index);
        return Problem{"ScrollText[" + std::to_string(i) + "]", offset, found,
                       "a glyph index from 0 to 39"};
    }
    if (image[layout::kScrollTextEndMark] != layout::kEndMark) {
        return Problem{"ScrollText end mark", layout::kScrollTextEndMark,
                       hex(image[layout::kScrollTextEndMark], 2),
                       "FFh right after the 220 glyph indices"};
    }
    return std::nullopt;
}

}  // namespace

std::optional<Problem> check_image(std::span<const uint8_t> image) {
    if (image.size() != layout::kSize) {
        return Problem{"image size", 0, std::to_string(image.size()) + " bytes",
                       "exactly 108,944 bytes"};
    }
    using Check = Found (*)(Image);
    static constexpr std::array<Check, 10> kChecks = {
        check_menu_text,   check_reference_words,  check_reveal_state, check_scroller_state,
        check_fade_states, check_star_spawn_state, check_star_slots,   check_cycle_table,
        check_palettes,    check_scroll_text,
    };
    for (Check check : kChecks) {
        if (auto problem = check(image)) return problem;
    }
    return std::nullopt;
}

std::string problem_text(const Problem& problem) {
    return problem.field + " at " + hex(problem.offset, 4) + " is " + problem.found +
           "; allowed: " + problem.allowed;
}

std::string describe_wrong_size(const std::string& file, const std::string& size) {
    return file + ": " + size + " bytes; an intro image is exactly 108,944 bytes";
}

std::string describe_problem(const std::string& file, const Problem& problem) {
    return file + ": " + problem_text(problem);
}

}  // namespace retrace::image
