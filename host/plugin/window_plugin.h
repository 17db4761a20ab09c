// The window as a plugin: its code and SDL2 live in retrace-window.so
// (host/command_line/plugin_file.h), loaded only when a window is to open, so that a headless run
// maps no SDL2 library. The plugin carries its own copy of the host and the machine, with all of
// their symbols hidden, and plays the whole run itself: nothing of the program's state
// crosses over but the options and the two output streams (host/plugin/plugin_output.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "host/plugin/plugin_output.h"
#include "host/run/run_options.h"

namespace retrace::host {

inline constexpr const char* kWindowPluginFile = "retrace-window.so";
inline constexpr const char* kWindowPluginEntry = "retrace_window_run";
// The plugin's kWindowPluginInterface, which the program reads before calling it.
inline constexpr const char* kWindowPluginInterfaceSymbol = "retrace_window_interface";
// Raised whenever WindowPluginCall or what it points to changes, so that a plugin of
// another build is refused instead of misread.
inline constexpr uint32_t kWindowPluginInterface = 4;

struct WindowPluginCall {
    uint32_t interface_version = kWindowPluginInterface;
    size_t options_size = sizeof(RunOptions);
    const RunOptions* options = nullptr;
    PluginOutput out;
    PluginOutput err;
    // When the program started, for the pacing report's time to the first refresh.
    std::chrono::steady_clock::time_point program_start;
};

// The plugin's entry: the exit code of the run, as host/command_line/window_run.h's run_window.
using WindowPluginEntry = int (*)(const WindowPluginCall& call);

}  // namespace retrace::host
