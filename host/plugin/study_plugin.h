// The recorder as a plugin: `record`, `storyboard` and `timeline` and FFmpeg's
// libraries live in retrace-record.so (host/command_line/plugin_file.h), loaded only for those
// commands, so that a run maps none of FFmpeg's libraries (nor the X11 and graphics
// libraries they bring). Like the window's plugin it carries its own copy of the host
// and the machine, all hidden; only the arguments and the two output streams cross
// (host/plugin/plugin_output.h).
#pragma once

#include <cstdint>

#include "host/plugin/plugin_output.h"

namespace retrace::host {

inline constexpr const char* kStudyPluginFile = "retrace-record.so";
inline constexpr const char* kStudyPluginEntry = "retrace_study_run";
// The plugin's kStudyPluginInterface, which the program reads before calling it.
inline constexpr const char* kStudyPluginInterfaceSymbol = "retrace_study_interface";
// Raised whenever StudyPluginCall changes, so that a plugin of another build is refused.
inline constexpr uint32_t kStudyPluginInterface = 2;

struct StudyPluginCall {
    uint32_t interface_version = kStudyPluginInterface;
    int argc = 0;
    const char* const* argv = nullptr;  // argv[0] is the command's name
    PluginOutput out;
    PluginOutput err;
};

// The plugin's entry: the command's exit code.
using StudyPluginEntry = int (*)(const StudyPluginCall& call);

}  // namespace retrace::host
