// The settings file: the window's and the recorder's defaults, each command's in its own
// section of an INI file, read with CLI11's reader into a parser of the section's keys.
// The command line wins over them. Every line is checked as the section's command reads
// it: a key it does not know or a value its option refuses is one line naming the file
// and the line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/run/refusal.h"

namespace CLI {
class App;
}

namespace retrace::host {

// The sections a settings file may have.
inline constexpr const char* kWindowSettings = "window";
inline constexpr const char* kRecordSettings = "record";

// How the default file is named in help and messages.
inline constexpr const char* kDefaultSettingsFileText = "$XDG_CONFIG_HOME/retrace/retrace.ini";

// Which file a run reads: --config FILE, --no-config, or the default one.
struct SettingsChoice {
    std::string file;   // --config; empty: the default file, which may be absent
    bool none = false;  // --no-config
};

// Adds --config FILE and --no-config to a command's parser.
void add_settings_options(CLI::App& app, SettingsChoice& choice);

// Reads the chosen file's section into `settings`, a parser whose options are the
// section's keys (its help flag is taken away), as their values from the command line
// would be given. Refused when the file cannot be read or a line is not a setting.
std::optional<Refusal> read_settings(CLI::App& settings, const SettingsChoice& choice,
                                     const std::string& section);

}  // namespace retrace::host
