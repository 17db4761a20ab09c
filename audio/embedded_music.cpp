#include "audio/embedded_music.h"

extern "C" const uint8_t retrace_embedded_music_bytes[];
extern "C" const uint8_t retrace_embedded_music_end[];

namespace retrace::audio {

std::span<const uint8_t> embedded_music() {
    return {retrace_embedded_music_bytes,
            static_cast<size_t>(retrace_embedded_music_end - retrace_embedded_music_bytes)};
}

}  // namespace retrace::audio
