#include "image/showcase.h"

namespace retrace::image {

namespace {

constexpr uint8_t kShowcaseEffectFlags = 0xBB;
constexpr uint8_t kShowcaseExitOptions = 0x00;

// The range of entries first to last, moving up: CYCLE_DOWN clear, so EntryOffset is the
// top entry, whose colour wraps round to the bottom.
CycleEntry rotating_up(uint16_t first, uint16_t last) {
    return {static_cast<uint16_t>(3 * (last - first)), static_cast<uint16_t>(3 * last), false};
}

}  // namespace

BuildOptions showcase_options() {
    BuildOptions options;
    options.effect_flags = kShowcaseEffectFlags;
    options.exit_options = kShowcaseExitOptions;
    options.cycle_table =
        std::vector<CycleEntry>{rotating_up(208, 239), rotating_up(127, 188), rotating_up(60, 79)};
    return options;
}

}  // namespace retrace::image
