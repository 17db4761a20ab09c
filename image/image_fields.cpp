#include "image/image_fields.h"

#include <array>

#include "model/image_layout.h"

namespace retrace::image {

namespace {

struct NamedField {
    uint32_t offset;
    uint32_t size;
    const char* name;
};

// The runner area's fields with places of their own, in the order of their offsets.
constexpr std::array<NamedField, 22> kRunnerFields = {{
    {layout::kSoundIrq, 1, "SoundIrq"},
    {layout::kPictureSegment, 2, "PictureSegment"},
    {layout::kFontSegment, 2, "FontSegment"},
    {layout::kSoundDriverSegment, 2, "SoundDriverSegment"},
    {layout::kSoundDriverArgument, 2, "SoundDriverArgument"},
    {layout::kRevealDivider, 1, "RevealState.Divider"},
    {layout::kRevealSourceOffset, 2, "RevealState.SourceOffset"},
    {layout::kRevealRowsRemaining, 1, "RevealState.RowsRemaining"},
    {layout::kScrollerFrameCounter, 1, "ScrollerState.FrameCounter"},
    {layout::kScrollerGlyphOffset, 2, "ScrollerState.GlyphOffset"},
    {layout::kScrollerTextPosition, 2, "ScrollerState.TextPosition"},
    {layout::kFadeInState + layout::kFadeDivider, 1, "FadeInState.Divider"},
    {layout::kFadeInState + layout::kFadeStepCount, 1, "FadeInState.StepCount"},
    {layout::kFadeOutState + layout::kFadeDivider, 1, "FadeOutState.Divider"},
    {layout::kFadeOutState + layout::kFadeStepCount, 1, "FadeOutState.StepCount"},
    {layout::kStarRowSource, 2, "StarSpawnState.RowSource"},
    {layout::kStarSpawnAllowed, 1, "StarSpawnState.SpawnAllowed"},
    {layout::kStarSpawnCountdown, 1, "StarSpawnState.SpawnCountdown"},
    {layout::kStarNextSpeed, 1, "StarSpawnState.NextSpeed"},
    {layout::kSavedKeyboardVector, 4, "SavedKeyboardVector"},
    {layout::kTimerReload, 2, "TimerReload"},
    {layout::kSavedTimerVector, 4, "SavedTimerVector"},
}};

std::string indexed(const char* name, uint32_t index) {
    return std::string(name) + "[" + std::to_string(index) + "]";
}

std::string palette_field(const char* name, uint32_t byte) {
    static constexpr std::array<const char*, 3> kComponents = {"red", "green", "blue"};
    return indexed(name, byte / 3) + "." + kComponents[byte % 3];
}

std::string runner_field(uint32_t offset) {
    if (offset < layout::kRunnerBytes + layout::kRunnerBytesSize)
        return indexed("RunnerBytes", offset);
    if (offset >= layout::kMenuText && offset < layout::kMenuText + layout::kMenuTextSize)
        return indexed("MenuText", offset - layout::kMenuText);
    for (const NamedField& field : kRunnerFields) {
        if (offset >= field.offset && offset < field.offset + field.size) return field.name;
    }
    const uint32_t slots_end = layout::kStarSlots + layout::kStarSlotCount * layout::kStarSlotSize;
    if (offset >= layout::kStarSlots && offset < slots_end) {
        const uint32_t slot = (offset - layout::kStarSlots) / layout::kStarSlotSize;
        const uint32_t field = (offset - layout::kStarSlots) % layout::kStarSlotSize;
        return indexed("StarSlot", slot) +
               (field < layout::kStarSlotSpeed ? ".Position" : ".Speed");
    }
    if (offset >= layout::kCycleTable && offset < layout::kCycleTable + layout::kCycleTableSize)
        return indexed("CycleTable", offset - layout::kCycleTable);
    if (offset == layout::kEffectFlags) return "EffectFlags";
    if (offset == layout::kExitOptions) return "ExitOptions";
    return "runner area byte";
}

}  // namespace

std::string field_at(uint32_t offset) {
    if (offset < layout::kRunnerAreaEnd) return runner_field(offset);
    if (offset < layout::kTargetPalette)
        return palette_field("CurrentPalette", offset - layout::kCurrentPalette);
    if (offset < layout::kExitScreen)
        return palette_field("TargetPalette", offset - layout::kTargetPalette);
    if (offset < layout::kExitScreen + layout::kExitScreenSize) {
        const uint32_t cell = (offset - layout::kExitScreen) / 2;
        const char* part = (offset - layout::kExitScreen) % 2 == 0 ? ".character" : ".attribute";
        return "ExitScreen[row " + std::to_string(cell / 80) + ", column " +
               std::to_string(cell % 80) + "]" + part;
    }
    if (offset < layout::kScrollText) return "unused byte";
    if (offset < layout::kScrollTextEndMark)
        return indexed("ScrollText", offset - layout::kScrollText);
    if (offset == layout::kScrollTextEndMark) return "ScrollText end mark";
    if (offset < layout::kScrollFont) return "unused byte";
    if (offset < layout::kPicture) {
        constexpr uint32_t kGlyphBytes = 928;
        constexpr uint32_t kColumnBytes = 29;
        const uint32_t byte = offset - layout::kScrollFont;
        return "ScrollFont[glyph " + std::to_string(byte / kGlyphBytes) + ", pixel " +
               std::to_string(byte % kGlyphBytes / kColumnBytes) + "," +
               std::to_string(byte % kColumnBytes) + "]";
    }
    const uint32_t pixel = offset - layout::kPicture;
    return "Picture[" + std::to_string(pixel % 320) + "," + std::to_string(pixel / 320) + "]";
}

}  // namespace retrace::image
