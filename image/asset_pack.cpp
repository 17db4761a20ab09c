// Packing the assets once read: the image's offsets, the effects' stored state, the check.
#include "image/asset_pack.h"

#include <algorithm>

#include "image/cycle_table.h"
#include "image/exit_screen_asset.h"
#include "image/image_bytes.h"
#include "image/problem_text.h"
#include "image/scroll_text_asset.h"
#include "image/sound_menu_asset.h"

namespace retrace::image {

namespace {

// label(i) names entry i where it came from: "--cycle-table entry 3", "intro.json: cycle_table[2]".
template <typename Label>
std::optional<Refusal> check_cycle_table(const std::vector<CycleEntry>& table,
                                         const std::string& source, Label label) {
    if (table.empty() || table.size() > kMaxCycleEntries) {
        return Refusal{source + ": " + std::to_string(table.size()) +
                       " entries; the CycleTable holds 1 to 16"};
    }
    for (size_t i = 0; i < table.size(); ++i) {
        if (const auto fault = cycle_range_fault(table[i])) {
            return Refusal{label(i) + " (" + cycle_entry_fields(table[i]) +
                           "): the range reaches outside the palette; allowed: " +
                           (fault->in_byte_count ? "ByteCount " : "EntryOffset ") + fault->allowed};
        }
    }
    return std::nullopt;
}

void lay_out_stored_state(std::span<uint8_t> image) {
    write_word(image, layout::kPictureSegment, layout::kStoredPictureSegment);
    write_word(image, layout::kFontSegment, layout::kStoredFontSegment);
    write_word(image, layout::kSoundDriverSegment, layout::kStoredSoundDriverSegment);
    write_word(image, layout::kSoundDriverArgument, layout::kStoredSoundDriverArgument);

    // The reveal starts at picture row 198 and fills 199 rows; picture row 199 is never shown.
    image[layout::kRevealDivider] = 2;
    write_word(image, layout::kRevealSourceOffset, 0xF780);
    image[layout::kRevealRowsRemaining] = 0xC7;

    // TextPosition on the end mark: the first fetch starts the text from its beginning.
    image[layout::kScrollerFrameCounter] = 2;
    write_word(image, layout::kScrollerGlyphOffset, 0);
    write_word(image, layout::kScrollerTextPosition, layout::kScrollTextLength);

    image[layout::kFadeInState + layout::kFadeDivider] = 1;
    image[layout::kFadeInState + layout::kFadeStepCount] = 0;
    image[layout::kFadeOutState + layout::kFadeDivider] = 2;
    image[layout::kFadeOutState + layout::kFadeStepCount] = 0;

    write_word(image, layout::kStarRowSource, 0);
    image[layout::kStarSpawnAllowed] = 1;
    image[layout::kStarSpawnCountdown] = 1;
    image[layout::kStarNextSpeed] = 6;
    // The star slots, SavedKeyboardVector, TimerReload and SavedTimerVector stay 0.
}

void lay_out_cycle_table(std::span<uint8_t> image, const std::vector<CycleEntry>& table) {
    uint32_t offset = layout::kCycleTable;
    for (const CycleEntry& entry : table) {
        write_word(image, offset, count_word(entry));
        write_word(image, offset + 2, entry.entry_offset);
        offset += layout::kCycleEntrySize;
    }
    write_word(image, offset, layout::kCycleEndMark);
}

std::vector<uint8_t> lay_out(const Assets& assets, const BuildOptions& options) {
    std::vector<uint8_t> image(layout::kSize, 0);
    const IntroConfig& config = assets.config;

    std::copy(config.star_rows.begin(), config.star_rows.end(),
              image.begin() + layout::kRunnerBytes);
    image[layout::kSoundIrq] = options.sound_irq.value_or(config.sound_irq);
    std::copy(assets.menu_text.begin(), assets.menu_text.end(), image.begin() + layout::kMenuText);
    lay_out_stored_state(image);
    lay_out_cycle_table(image, options.cycle_table.value_or(config.cycle_table));
    image[layout::kEffectFlags] = options.effect_flags.value_or(config.effect_flags);
    image[layout::kExitOptions] = options.exit_options.value_or(config.exit_options);

    for (uint32_t i = 0; i < layout::kPaletteSize; ++i) {
        image[layout::kCurrentPalette + i] = config.start_colour[i % 3];
    }
    std::copy(assets.picture.palette.begin(), assets.picture.palette.end(),
              image.begin() + layout::kTargetPalette);
    std::copy(assets.exit_screen.begin(), assets.exit_screen.end(),
              image.begin() + layout::kExitScreen);
    std::copy(assets.scroll_text.begin(), assets.scroll_text.end(),
              image.begin() + layout::kScrollText);
    image[layout::kScrollTextEndMark] = layout::kEndMark;
    std::copy(assets.font.begin(), assets.font.end(), image.begin() + layout::kScrollFont);
    std::copy(assets.picture.pixels.begin(), assets.picture.pixels.end(),
              image.begin() + layout::kPicture);
    return image;
}

}  // namespace

std::optional<Refusal> check_cycle_tables(const Assets& assets, const BuildOptions& options,
                                          const std::string& config_name) {
    if (options.cycle_table) {
        return check_cycle_table(*options.cycle_table, "--cycle-table", [](size_t i) {
            return "--cycle-table entry " + std::to_string(i + 1);
        });
    }
    const std::string source = config_name + ": cycle_table";
    return check_cycle_table(assets.config.cycle_table, source,
                             [&](size_t i) { return source + "[" + std::to_string(i) + "]"; });
}

Result<std::vector<uint8_t>> pack_assets(const Assets& assets, const BuildOptions& options) {
    std::vector<uint8_t> image = lay_out(assets, options);
    if (const auto problem = check_image(image)) {
        return Refusal{"the packed image fails its own check, a fault of the packer: " +
                       problem_text(*problem)};
    }
    return image;
}

Result<std::vector<uint8_t>> build_image_over(std::span<const uint8_t> base,
                                              const TextAssets& texts,
                                              const std::string& folder_name,
                                              const BuildOptions& options) {
    const auto name = [&](const char* file) {
        return folder_name.empty() ? std::string(file) : folder_name + "/" + file;
    };
    Assets assets;
    Result<IntroConfig> config = parse_intro_config(texts.intro_json, name("intro.json"));
    if (!config) return config.refusal();
    assets.config = std::move(*config);
    if (auto refusal = check_cycle_tables(assets, options, name("intro.json")))
        return *std::move(refusal);
    const Result<PackedMenu> menu = parse_sound_menu(texts.sound_menu, name("sound-menu.txt"));
    if (!menu) return menu.refusal();
    assets.menu_text = *menu;
    const auto part = [&](uint32_t offset, uint32_t size) { return base.subspan(offset, size); };
    const auto pixels = part(layout::kPicture, layout::kPictureSize);
    assets.picture.pixels.assign(pixels.begin(), pixels.end());
    const auto palette = part(layout::kTargetPalette, layout::kPaletteSize);
    std::copy(palette.begin(), palette.end(), assets.picture.palette.begin());
    Result<std::vector<uint8_t>> exit_screen =
        parse_exit_screen(texts.exit_screen, name("exit-screen.txt"));
    if (!exit_screen) return exit_screen.refusal();
    assets.exit_screen = std::move(*exit_screen);
    const Result<std::u32string> charset =
        parse_font_charset(texts.font_charset, name("font-charset.txt"));
    if (!charset) return charset.refusal();
    Result<std::vector<uint8_t>> scroll_text =
        parse_scroll_text(texts.scroll_text, name("scroll-text.txt"), *charset);
    if (!scroll_text) return scroll_text.refusal();
    assets.scroll_text = std::move(*scroll_text);
    const auto font = part(layout::kScrollFont, layout::kScrollFontSize);
    assets.font.assign(font.begin(), font.end());
    return pack_assets(assets, options);
}

}  // namespace retrace::image
