// The XM player on a module's bytes: refused with a reason, or loaded and played for a
// moment, looping and once through, and again from the start.
#include "audio/xm_player.h"
#include "tests/fuzz/harnesses.h"

namespace retrace::fuzz {

void play_xm_module(std::span<const uint8_t> input) {
    Result<audio::XmPlayer> player = audio::XmPlayer::load(input);
    if (!player) {
        const std::string& reason = player.refusal().message;
        if (reason.empty() || reason.find('\n') != std::string::npos) __builtin_trap();
        return;
    }
    if (!(player->duration_seconds() >= 0)) __builtin_trap();
    std::vector<int16_t> block(2'400 * 2);  // 50 ms
    for (const bool looping : {true, false}) {
        player->set_looping(looping);
        for (int i = 0; i < 3; ++i) {
            const size_t frames = player->render(block);
            if (frames > block.size() / 2 || (looping && frames != block.size() / 2))
                __builtin_trap();
        }
        player->restart();
    }
}

}  // namespace retrace::fuzz
