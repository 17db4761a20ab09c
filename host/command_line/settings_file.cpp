#include "host/command_line/settings_file.h"

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include <CLI/CLI.hpp>

#include "host/run/refusal.h"

namespace retrace::host {
namespace {

bool known_section(const std::string& name) {
    return name == kWindowSettings || name == kRecordSettings;
}

std::string key_list(const CLI::App& settings) {
    std::string list;
    for (const CLI::Option* option : settings.get_options()) {
        if (!list.empty()) list += ", ";
        list += option->get_name().substr(2);  // "--scaling": "scaling"
    }
    return list;
}

// The line's item, applied to its option as a value from the command line would be:
// with the option's own checks, a later line for the same key replacing an earlier one.
// Nothing when it is taken, else what is wrong with it.
std::string apply_item(CLI::App& settings, const CLI::ConfigItem& item, const std::string& section,
                       const CLI::ConfigINI& reader) {
    CLI::Option* option = settings.get_option_no_throw("--" + item.name);
    if (option == nullptr || !item.parents.empty()) {
        return "'" + item.fullname() + "' is not a setting of [" + section + "] (" +
               key_list(settings) + ")";
    }
    try {
        option->clear();
        if (option->get_expected_min() == 0) {
            option->add_result(option->get_flag_value(item.name, reader.to_flag(item)));
        } else {
            option->add_result(item.inputs);
        }
        option->run_callback();
    } catch (const CLI::Error& error) {
        const std::string value = CLI::detail::join(item.inputs, ",");
        if (option->get_expected_min() == 0)
            return item.name + ": '" + value + "' is not true or false";
        // The option's own check names it as the command line does: "--scaling: ...".
        const std::string message = error.what();
        const std::string prefix = option->get_name() + ": ";
        if (message.starts_with(prefix)) return item.name + ": " + message.substr(prefix.size());
        return item.name + " = " + value + ": " + message;
    }
    return {};
}

// $XDG_CONFIG_HOME/retrace/retrace.ini, or ~/.config/retrace/retrace.ini without it;
// empty when neither variable is set.
std::filesystem::path default_settings_file() {
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    if (config_home != nullptr && config_home[0] == '/')
        return std::filesystem::path(config_home) / "retrace" / "retrace.ini";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".config" / "retrace" / "retrace.ini";
    return {};
}

}  // namespace

void add_settings_options(CLI::App& app, SettingsChoice& choice) {
    CLI::Option* file =
        app.add_option("--config", choice.file,
                       std::string("Read the settings from FILE instead of ") +
                           kDefaultSettingsFileText + " (or ~/.config/retrace/retrace.ini)")
            ->option_text("FILE");
    app.add_flag("--no-config", choice.none, "Read no settings file")->excludes(file);
}

std::optional<Refusal> read_settings(CLI::App& settings, const SettingsChoice& choice,
                                     const std::string& section) {
    if (choice.none) return std::nullopt;
    settings.set_help_flag();  // "help = true" is no setting
    const std::filesystem::path file =
        choice.file.empty() ? default_settings_file() : std::filesystem::path(choice.file);
    if (file.empty()) return std::nullopt;
    std::ifstream input(file);
    if (!input) {
        std::error_code error;
        // The default file is there only once someone has made it.
        if (choice.file.empty() && !std::filesystem::exists(file, error)) return std::nullopt;
        return Refusal{file.string() + ": the settings file cannot be read"};
    }
    const CLI::ConfigINI reader;
    std::string line, current;
    for (int number = 1; std::getline(input, line); ++number) {
        const std::string text = CLI::detail::trim_copy(line);
        std::string problem;
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            current = CLI::detail::trim_copy(text.substr(1, text.size() - 2));
            if (!known_section(current)) {
                problem = "[" + current + "] is not a section of the settings ([" +
                          kWindowSettings + "] and [" + kRecordSettings + "])";
            }
        } else {
            // One line at a time, so that what is wrong is told with its line.
            std::istringstream one(text);
            for (const CLI::ConfigItem& item : reader.from_config(one)) {
                if (current.empty()) {
                    problem = "'" + item.fullname() + "' is outside the sections ([" +
                              kWindowSettings + "] and [" + kRecordSettings + "])";
                } else if (current == section) {
                    problem = apply_item(settings, item, section, reader);
                }
                if (!problem.empty()) break;
            }
        }
        if (!problem.empty())
            return Refusal{file.string() + ":" + std::to_string(number) + ": " + problem};
    }
    return std::nullopt;
}

}  // namespace retrace::host
