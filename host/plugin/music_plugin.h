// libopenmpt as a plugin: its player lives in retrace-music.so beside the program, with
// libopenmpt and the libraries it brings, loaded only when a run plays or checks music.
// The plugin carries its own copy of the player, every symbol hidden but its entry and
// interface version; what crosses over is the module's bytes, the player made (used
// through audio::Music's virtual functions) and the text of a failure, never an
// exception, whose type the two copies would not share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/music.h"

namespace retrace::host {

inline constexpr const char* kMusicPluginFile = "retrace-music.so";
inline constexpr const char* kMusicPluginEntry = "retrace_music_open";
// The plugin's kMusicPluginInterface, which the program reads before calling it.
inline constexpr const char* kMusicPluginInterfaceSymbol = "retrace_music_interface";
// Raised whenever MusicPluginCall or what it points to changes, so that a plugin of
// another build is refused instead of misread.
inline constexpr uint32_t kMusicPluginInterface = 1;

struct MusicPluginCall {
    uint32_t interface_version = kMusicPluginInterface;
    const uint8_t* module = nullptr;
    size_t module_size = 0;
    const char* name = nullptr;
    // Where the player goes (the caller owns it); nothing: only the header is checked.
    audio::Music** music = nullptr;
    char failure[512] = {};  // why, when the entry returns false
};

// The plugin's entry: true when the module was checked or its player made.
using MusicPluginEntry = bool (*)(MusicPluginCall& call);

}  // namespace retrace::host
