#include "host/run/key_listening.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ostream>

#include "host/run/key_names.h"
#include "host/run/refusal.h"
#include "model/flags.h"
#include "model/image_layout.h"

namespace retrace::host {
namespace {

// The EffectFlags bit whose step is space_poll.
constexpr uint8_t kSpacePollBit = 2;
// Keys 1 to 4 of the main keyboard, the sound menu's answers.
constexpr uint8_t kFirstMenuMake = 0x02;
constexpr uint8_t kLastMenuMake = 0x05;

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string key_name(pc::Key key) {
    for (const KeyName& entry : key_names()) {
        if (entry.key.make == key.make && entry.key.extended == key.extended)
            return std::string(entry.name);
    }
    return "?";
}

// A scripted key as the command line gave it, and when it was down.
struct ScriptedKey {
    std::string option;
    pc::Key key;
    std::optional<uint64_t> pass;  // a press at a pass's start
    std::optional<double> down;    // nothing: its pass never came
    double up = 0;
};

std::string when_came(const ScriptedKey& key) {
    std::string text = key.option + " came at " + seconds_text(*key.down);
    if (key.pass) text += " (pass " + std::to_string(*key.pass) + ")";
    return text;
}

std::string space_spans(const std::vector<SpaceListening>& spans) {
    std::string text;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (i != 0) text += i + 1 == spans.size() ? " and " : ", ";
        const SpaceListening& span = spans[i];
        text += "from " + seconds_text(span.from_seconds);
        if (span.first_pass == 0) {
            text += " at the exit screen";
        } else {
            text += " (pass " + std::to_string(span.first_pass) + ")";
        }
        text += " to " + seconds_text(span.to_seconds);
        if (span.last_pass != 0) text += " (pass " + std::to_string(span.last_pass) + ")";
    }
    return text;
}

std::optional<std::string> judge(const ScriptedKey& key, const Listening& listening) {
    // A run the host cut short never came to its later keys, as it was meant not to.
    const bool came = key.down && *key.down <= listening.end_seconds;
    if (!came && listening.cut_short) return std::nullopt;
    if (!key.down) {
        return key.option + " never came: the run ended at " + seconds_text(listening.end_seconds) +
               " after " + std::to_string(listening.passes) + " passes";
    }
    if (*key.down > listening.end_seconds) {
        return key.option + " never came: the run ended at " + seconds_text(listening.end_seconds) +
               ", before " + seconds_text(*key.down);
    }
    if (key.key.make == pc::kSpace.make && !key.key.extended) {
        for (const SpaceListening& span : listening.space) {
            if (*key.down <= span.to_seconds && key.up >= span.from_seconds) return std::nullopt;
        }
        if (listening.space.empty()) {
            return when_came(key) + (listening.cut_short
                                         ? ", and the intro had not listened for Space when the "
                                           "run was stopped"
                                         : ", but the intro never listened for Space in this run");
        }
        return when_came(key) + ", when the intro was not listening for Space; it listened " +
               space_spans(listening.space);
    }
    // The sound menu reads every key (through the BIOS buffer, so also those typed before
    // it), answers or not; after it, and without it, the intro acts on Space alone.
    if (listening.menu_answered_seconds) {
        if (*key.down <= *listening.menu_answered_seconds) return std::nullopt;
        return when_came(key) + ", after the sound menu had been answered at " +
               seconds_text(*listening.menu_answered_seconds) +
               "; from then on the intro acts only on Space";
    }
    const bool menu_answer =
        !key.key.extended && key.key.make >= kFirstMenuMake && key.key.make <= kLastMenuMake;
    if (menu_answer) {
        return when_came(key) +
               ", but the intro showed no sound menu to answer (the image offers no sound; "
               "--sound offers it)";
    }
    return when_came(key) + ", but the intro acts on no key but Space in this run";
}

}  // namespace

KeyListening::KeyListening(const std::vector<KeyPress>& presses) {
    for (const KeyPress& press : presses) {
        if (press.pass != 0) passes_named_.push_back(press.pass);
    }
    std::sort(passes_named_.begin(), passes_named_.end());
}

void KeyListening::on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) {
    const double now = pc::to_seconds(machine.now());
    switch (what) {
        case Checkpoint::pass_begin:
            ++seen_.passes;
            if (std::binary_search(passes_named_.begin(), passes_named_.end(), seen_.passes))
                seen_.pass_begin_seconds[seen_.passes] = now;
            previous_pass_polled_ = this_pass_polled_;
            this_pass_polled_ = false;
            break;
        case Checkpoint::step: {
            if (value != kSpacePollBit) break;
            const uint64_t pass = seen_.passes;
            if (previous_pass_polled_ && !seen_.space.empty()) {
                seen_.space.back().to_seconds = now;
                seen_.space.back().last_pass = pass;
            } else {
                seen_.space.push_back({now, now, pass, pass});
            }
            this_pass_polled_ = true;
            break;
        }
        case Checkpoint::exit_hold: {
            const uint8_t options =
                machine.memory().peek8(machine.image_segment(), layout::kExitOptions);
            if ((options & retrace::EXIT_TIMED) == 0) {
                seen_.space.push_back({now, now, 0, 0});
                exit_wait_open_ = true;
            }
            break;
        }
        case Checkpoint::pass_end: break;
    }
}

void KeyListening::on_event(pc::Machine& machine, const pc::MachineEvent& event) {
    if (event.kind == pc::MachineEvent::Kind::video_mode && !mode_set_) {
        mode_set_ = true;
        // The first mode change follows the sound menu at once: if the intro's last wait
        // was for a DOS key, the menu was reading them until now.
        if (machine.last_wait() == pc::Wait::dos_key)
            seen_.menu_answered_seconds = pc::to_seconds(machine.now());
    }
    if (event.kind == pc::MachineEvent::Kind::exit) {
        if (exit_wait_open_) seen_.space.back().to_seconds = pc::to_seconds(machine.now());
        exit_wait_open_ = false;
    }
}

Listening KeyListening::listening(const pc::Machine& machine) const {
    Listening listening = seen_;
    listening.end_seconds = pc::to_seconds(machine.now());
    if (exit_wait_open_) listening.space.back().to_seconds = listening.end_seconds;
    return listening;
}

void KeyListening::report(const pc::Machine& machine, const RunOptions& options, bool cut_short,
                          std::ostream& err) const {
    Listening heard = listening(machine);
    heard.cut_short = cut_short;
    for (const std::string& line : unheard_keys(options.presses, options.holds, heard))
        note(err) << line << "\n";
}

std::vector<std::string> unheard_keys(const std::vector<KeyPress>& presses,
                                      const std::vector<KeyHold>& holds,
                                      const Listening& listening) {
    std::vector<ScriptedKey> keys;
    for (const KeyPress& press : presses) {
        ScriptedKey key{"--press " + key_name(press.key) + "@", press.key, std::nullopt,
                        std::nullopt, 0};
        if (press.pass != 0) {
            key.option += "pass:" + std::to_string(press.pass);
            key.pass = press.pass;
            if (const auto begun = listening.pass_begin_seconds.find(press.pass);
                begun != listening.pass_begin_seconds.end())
                key.down = begun->second;
        } else {
            char number[32];
            const auto end = std::to_chars(number, number + sizeof number, press.seconds).ptr;
            key.option += std::string(number, end);
            key.down = press.seconds;
        }
        if (key.down) key.up = *key.down + kPressSeconds;
        keys.push_back(std::move(key));
    }
    for (const KeyHold& hold : holds) {
        char down[32], up[32];
        const auto down_end = std::to_chars(down, down + sizeof down, hold.down_seconds).ptr;
        const auto up_end = std::to_chars(up, up + sizeof up, hold.up_seconds).ptr;
        keys.push_back({"--hold " + key_name(hold.key) + "@" + std::string(down, down_end) + "-" +
                            std::string(up, up_end),
                        hold.key, std::nullopt, hold.down_seconds, hold.up_seconds});
    }
    std::vector<std::string> lines;
    for (const ScriptedKey& key : keys) {
        if (std::optional<std::string> line = judge(key, listening)) lines.push_back(*line);
    }
    return lines;
}

}  // namespace retrace::host
