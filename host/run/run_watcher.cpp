#include "host/run/run_watcher.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "model/flags.h"
#include "model/image_layout.h"

namespace retrace::host {

namespace {

// What each EffectFlags bit runs, in bit order.
constexpr std::array<std::string_view, 8> kEffectNames = {
    "the star streaks", "the picture reveal", "the Space poll", "palette cycling",
    "the scroller",     "the fade-in",        "the fade-out",   "the sound poll"};

// The effects whose EffectFlags bits are set, in words and bit order: "the scroller and
// the fade-in"; "no effect" for none.
std::string running_effects(uint8_t effect_flags) {
    std::vector<std::string_view> names;
    for (size_t bit = 0; bit < kEffectNames.size(); ++bit) {
        if ((effect_flags >> bit) & 1) names.push_back(kEffectNames[bit]);
    }
    if (names.empty()) return "no effect";
    std::string text(names.front());
    for (size_t i = 1; i < names.size(); ++i)
        text += std::string(i + 1 == names.size() ? " and " : ", ") + std::string(names[i]);
    return text;
}

}  // namespace

std::string describe_wait(const IntroProgress& progress) {
    if (progress.exit_hold_begun) {
        if ((progress.exit_options & retrace::EXIT_TIMED) == 0) {
            return "the intro is waiting for Space at the exit screen";
        }
        return "the intro is holding the exit screen";
    }
    if (progress.last_wait == pc::Wait::dos_key)
        return "the intro is waiting for a key at the sound menu";
    if (progress.last_snapshot && (*progress.last_snapshot & retrace::SPACE_POLL) != 0) {
        return "the intro is waiting for Space";
    }
    if (!progress.last_snapshot) return "the intro has not reached the frame loop";
    if (*progress.last_snapshot == 0)
        return "the intro has left the frame loop but not reached the exit screen's hold";
    char flags[4];
    std::snprintf(flags, sizeof flags, "%02X", progress.effect_flags);
    return "the frame loop is still running " + running_effects(progress.effect_flags) +
           " (EffectFlags " + flags + "h)";
}

void RunWatcher::on_checkpoint(pc::Machine&, Checkpoint what, uint8_t value) {
    if (what == Checkpoint::pass_begin) last_snapshot_ = value;
    if (what == Checkpoint::exit_hold) exit_hold_begun_ = true;
}

IntroProgress RunWatcher::progress(pc::Machine& machine) const {
    const uint16_t image = machine.image_segment();
    IntroProgress progress;
    progress.last_snapshot = last_snapshot_;
    progress.exit_hold_begun = exit_hold_begun_;
    progress.exit_options = machine.memory().peek8(image, layout::kExitOptions);
    progress.effect_flags = machine.memory().peek8(image, layout::kEffectFlags);
    progress.last_wait = machine.last_wait();
    return progress;
}

}  // namespace retrace::host
