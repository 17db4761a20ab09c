// Music through libopenmpt, however this program reaches it: linked in
// (host/run/music_linked.cpp, in the plugins, the tests and the tools) or, in the program
// itself, from the music plugin beside it, loaded when music is first wanted
// (host/command_line/music_plugin.cpp), so that a run without music maps none of libopenmpt's
// libraries.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "audio/music.h"
#include "refusal/refusal.h"

namespace retrace::host {

// A refusal, naming `name`, unless the bytes begin as a module libopenmpt reads
// (audio::check_music_header), or when the plugin cannot be loaded.
std::optional<Refusal> check_module_header(std::span<const uint8_t> module,
                                           const std::string& name);

// libopenmpt's player of the module (audio::MusicPlayer); refused, naming `name`, when it
// cannot be played, or when the plugin cannot be loaded.
Result<std::unique_ptr<audio::Music>> open_module(std::span<const uint8_t> module,
                                                  const std::string& name);

}  // namespace retrace::host
