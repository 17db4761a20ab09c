// libopenmpt as a plugin: its player lives in retrace-music.so beside the program, with
// libopenmpt and the libraries it brings, loaded only when a run plays or checks music.
// The plugin carries its own copy of the player, every symbol hidden but its entry;
// what crosses over is the module's bytes, the player made (through audio::Music's
// virtual functions) and the text of a failure, never an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/music.h"

namespace host {

inline constexpr const char* kMusicPluginFile = "retrace-music.so";
inline constexpr const char* kMusicPluginEntry = "retrace_music_open";
// Raised whenever MusicPluginCall or what it points to changes, so that a plugin of
// another build is refused instead of misread.
inline constexpr uint32_t kMusicPluginInterface = 1;

struct MusicPluginCall {
    uint32_t interface_version = kMusicPluginInterface;
    const uint8_t* module = nullptr;
    size_t module_size = 0;
    const std::string* name = nullptr;
    // Where the player goes; nothing: only the module's header is checked.
    std::unique_ptr<audio::Music>* music = nullptr;
    std::string* failure = nullptr;  // why, when the entry returns false
};

// The plugin's entry: true when the module was checked or its player made.
using MusicPluginEntry = bool (*)(const MusicPluginCall& call);

}  // namespace host
