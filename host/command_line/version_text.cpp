#include "host/command_line/version_text.h"

#include "host/command_line/plugin_file.h"
#include "host/plugin/music_plugin.h"
#include "host/plugin/png_plugin.h"
#include "host/plugin/study_plugin.h"
#include "host/plugin/window_plugin.h"

namespace retrace::host {
namespace {

std::string plugin_feature(const char* name, const char* library, const char* file) {
    std::string text = std::string(name) + " (" + library;
    if (find_plugin(file).empty()) text += std::string(", but ") + file + " is missing";
    return text + ")";
}

}  // namespace

std::string version_text() {
    std::string features;
    if (RETRACE_WINDOW_BUILT) {
        features += plugin_feature("window", RETRACE_WINDOW_LIBRARY, kWindowPluginFile);
    } else {
        features += "no window (built without SDL2)";
    }
    features += ", " + plugin_feature("recorder", RETRACE_RECORDER_LIBRARY, kStudyPluginFile);
    features += ", " + plugin_feature("music player", RETRACE_MUSIC_PLAYER, kMusicPluginFile);
    features += ", " + plugin_feature("PNG pictures", RETRACE_PNG_LIBRARY, kPngPluginFile);
    return "retrace " RETRACE_VERSION "\nBuilt with: " + features;
}

}  // namespace retrace::host
