#include "image/asset_writers.h"

#include <nlohmann/json.hpp>

#include <array>

#include "charset/cp437.h"
#include "image/cycle_table.h"
#include "image/exit_screen_asset.h"
#include "image/image.h"
#include "image/image_bytes.h"
#include "image/image_fields.h"
#include "image/number_text.h"
#include "image/sound_menu_asset.h"
#include "image/utf8_text.h"
#include "model/dac_level.h"
#include "model/image_layout.h"

namespace retrace::image {

namespace {

using Image = std::span<const uint8_t>;
using Palette = std::vector<std::array<uint8_t, 3>>;

// The picture's rows are 320 bytes, one palette index to a pixel, and both black row limits are
// inclusive. A glyph takes 32 * 29 = 928 bytes, and 40 glyphs at ten to a row make a sheet of 320
// by 116 pixels.
constexpr uint32_t kPictureWidth = 320;
constexpr uint32_t kPictureHeight = 200;
constexpr uint32_t kFirstBlackRow = 149;
constexpr uint32_t kLastBlackRow = 182;
constexpr uint32_t kGlyphWidth = 32;
constexpr uint32_t kGlyphHeight = 29;
constexpr uint32_t kGlyphsPerRow = 10;
constexpr uint32_t kGlyphCount = 40;
constexpr uint32_t kGlyphBytes = kGlyphWidth * kGlyphHeight;
constexpr uint32_t kBlankGlyph = 39;

// The refusal of a byte that the files cannot carry.
class Uncarried {
public:
    explicit Uncarried(const std::string& image_name) : image_name_(image_name) {}

    Refusal operator()(uint32_t offset, const std::string& found, const std::string& rule) const {
        return Refusal{image_name_ + ": " + field_at(offset) + " at " + hex(offset, 4) + " is " +
                       found + "; " + rule};
    }

private:
    const std::string& image_name_;
};

Palette target_palette(Image image) {
    Palette palette(256);
    for (uint32_t entry = 0; entry < 256; ++entry)
        for (uint32_t c = 0; c < 3; ++c)
            palette[entry][c] = expand_dac_level(image[layout::kTargetPalette + entry * 3 + c]);
    return palette;
}

Result<IndexedPicture> picture(Image image, const Uncarried& uncarried) {
    for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t offset = layout::kTargetPalette + c;
        if (image[offset] != 0)
            return uncarried(offset, std::to_string(image[offset]),
                             "picture.png's PLTE holds it, whose entry 0 is black");
    }
    const Image pixels = image.subspan(layout::kPicture, layout::kPictureSize);
    for (uint32_t offset = kFirstBlackRow * kPictureWidth;
         offset < (kLastBlackRow + 1) * kPictureWidth; ++offset) {
        if (pixels[offset] != 0) {
            return uncarried(
                layout::kPicture + offset, "index " + std::to_string(pixels[offset]),
                "picture.png keeps rows 149 to 182 all index 0, the black band of the scroller");
        }
    }
    return IndexedPicture{
        kPictureWidth, kPictureHeight, {pixels.begin(), pixels.end()}, target_palette(image)};
}

Result<IndexedPicture> font_sheet(Image image, const Uncarried& uncarried) {
    constexpr uint32_t kSheetWidth = kGlyphWidth * kGlyphsPerRow;
    constexpr uint32_t kSheetHeight = kGlyphHeight * (kGlyphCount / kGlyphsPerRow);
    std::vector<uint8_t> sheet(kSheetWidth * kSheetHeight);
    for (uint32_t glyph = 0; glyph < kGlyphCount; ++glyph) {
        for (uint32_t column = 0; column < kGlyphWidth; ++column) {
            for (uint32_t row = 0; row < kGlyphHeight; ++row) {
                const uint32_t offset =
                    layout::kScrollFont + glyph * kGlyphBytes + column * kGlyphHeight + row;
                const uint8_t index = image[offset];
                if (index != 0 && index != 2 && index != 3 && index != 254) {
                    return uncarried(offset, "index " + std::to_string(index),
                                     "font.png holds only indices 0, 2, 3 and 254");
                }
                if (glyph == kBlankGlyph && index != 0)
                    return uncarried(offset, "index " + std::to_string(index),
                                     "font.png's glyph 39, the blank, is all 0");
                const uint32_t x = glyph % kGlyphsPerRow * kGlyphWidth + column;
                const uint32_t y = glyph / kGlyphsPerRow * kGlyphHeight + row;
                sheet[y * kSheetWidth + x] = index;
            }
        }
    }
    // The sheet's PLTE is not read; the picture's colours make it look as it does on screen.
    return IndexedPicture{kSheetWidth, kSheetHeight, std::move(sheet), target_palette(image)};
}

// Each byte of the text is a glyph number, used directly as an index into charset, so every one
// must be below charset's length. The text has a fixed length and no end mark; the newline belongs
// to the file only.
std::string scroll_text(Image image, std::u32string_view charset) {
    std::u32string text;
    for (uint32_t i = 0; i < layout::kScrollTextLength; ++i)
        text += charset[image[layout::kScrollText + i]];
    return encode_utf8(text) + "\n";
}

Result<std::string> exit_screen_text(Image image, const Uncarried& uncarried) {
    std::u32string text;
    for (size_t row = 0; row < kExitScreenRows; ++row) {
        const ExitRowShape shape = exit_row_shape(row);
        for (size_t column = 0; column < kExitScreenColumns; ++column) {
            const uint32_t offset = static_cast<uint32_t>(layout::kExitScreen +
                                                          (row * kExitScreenColumns + column) * 2);
            const uint8_t character = image[offset];
            const uint8_t attribute = image[offset + 1];
            const bool in_text = column < shape.text_cells;
            const char32_t expected_character = in_text ? shape.only : U' ';
            if (expected_character != 0 &&
                charset::cp437_to_unicode(character) != expected_character) {
                return uncarried(
                    offset, hex(character, 2),
                    std::string(
                        "exit-screen.txt holds the characters of the exit screen's structure, in "
                        "which ") +
                        (in_text ? shape.rule : "this cell is blank, a space in 00h"));
            }
            const uint8_t expected_attribute = !in_text      ? kBlankAttribute
                                               : column == 0 ? shape.first_attribute
                                                             : shape.attribute;
            if (attribute != expected_attribute) {
                return uncarried(offset + 1, hex(attribute, 2),
                                 "exit-screen.txt holds no attributes: they follow from the exit "
                                 "screen's structure, "
                                 "which gives " +
                                     hex(expected_attribute, 2) + " here");
            }
            text += charset::cp437_to_unicode(character);
        }
        text += U'\n';
    }
    return encode_utf8(text);
}

Result<std::string> sound_menu(Image image, const Uncarried& uncarried) {
    const auto packed = pack_sound_menu();
    for (uint32_t i = 0; i < packed.size(); ++i) {
        const uint32_t offset = layout::kMenuText + i;
        if (image[offset] != packed[i]) {
            return uncarried(
                offset, hex(image[offset], 2),
                "sound-menu.txt is a fixed text, which gives " + hex(packed[i], 2) + " here");
        }
    }
    return encode_utf8(sound_menu_text()) + "\n";
}

// JSON has no hexadecimal numbers, so the flag bytes go out as strings such as "0x0A". Four
// characters and the terminator fit the buffer.
std::string hex_byte(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

// Reads pairs of words, count word then EntryOffset, up to the end mark or kMaxCycleEntries. A
// full table therefore needs no mark.
std::vector<CycleEntry> cycle_table(Image image) {
    std::vector<CycleEntry> entries;
    for (uint32_t index = 0; index < kMaxCycleEntries; ++index) {
        const uint32_t base = layout::kCycleTable + index * layout::kCycleEntrySize;
        const uint16_t word = read_word(image, base);
        // The mark ends the table only from the second entry on. The first is always taken, so the
        // list is never empty.
        if (index > 0 && word == layout::kCycleEndMark) break;
        entries.push_back(entry_from_words(word, read_word(image, base + 2)));
    }
    return entries;
}

// The layout tools/artwork writes: one setting to a line, in the order of the format.
Result<std::string> intro_json(Image image, const Uncarried& uncarried) {
    using nlohmann::ordered_json;
    const uint8_t* current = &image[layout::kCurrentPalette];
    for (uint32_t byte = 3; byte < layout::kPaletteSize; ++byte) {
        if (current[byte] != current[byte % 3]) {
            return uncarried(
                layout::kCurrentPalette + byte, std::to_string(current[byte]),
                "intro.json's start_colour gives every entry of CurrentPalette one colour, (" +
                    std::to_string(current[0]) + ", " + std::to_string(current[1]) + ", " +
                    std::to_string(current[2]) + ") as entry 0 holds it");
        }
    }
    ordered_json table = ordered_json::array();
    for (const CycleEntry& entry : cycle_table(image)) {
        table.push_back({{"byte_count", entry.byte_count},
                         {"entry_offset", entry.entry_offset},
                         {"down", entry.down}});
    }
    const auto rows = image.subspan(layout::kRunnerBytes, layout::kRunnerBytesSize);
    const ordered_json config = {
        {"sound_irq", image[layout::kSoundIrq]},
        {"effect_flags", hex_byte(image[layout::kEffectFlags])},
        {"exit_options", hex_byte(image[layout::kExitOptions])},
        {"start_colour", {current[0], current[1], current[2]}},
        {"cycle_table", table},
        {"star_rows", std::vector<int>(rows.begin(), rows.end())},
    };
    std::string text = "{\n";
    for (auto item = config.begin(); item != config.end(); ++item) {
        if (item != config.begin()) text += ",\n";
        text += "  " + ordered_json(item.key()).dump() + ": " + item.value().dump();
    }
    return text + "\n}\n";
}

}  // namespace

Result<AssetContents> asset_contents(Image image, std::u32string_view charset,
                                     const std::string& image_name) {
    const Uncarried uncarried(image_name);
    AssetContents contents;
    Result<IndexedPicture> picture_asset = picture(image, uncarried);
    if (!picture_asset) return picture_asset.refusal();
    contents.picture = std::move(*picture_asset);
    Result<IndexedPicture> font = font_sheet(image, uncarried);
    if (!font) return font.refusal();
    contents.font = std::move(*font);
    contents.texts = {{"font-charset.txt", encode_utf8(charset) + "\n"},
                      {"scroll-text.txt", scroll_text(image, charset)}};
    // The other text files, in the order of write_back_assets, from the image's bytes.
    const std::pair<const char*, Result<std::string> (*)(Image, const Uncarried&)> texts[] = {
        {"exit-screen.txt", exit_screen_text},
        {"sound-menu.txt", sound_menu},
        {"intro.json", intro_json},
    };
    for (const auto& [name, write] : texts) {
        Result<std::string> text = write(image, uncarried);
        if (!text) return text.refusal();
        contents.texts.push_back({name, std::move(*text)});
    }
    return contents;
}

}  // namespace retrace::image
