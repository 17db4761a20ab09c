// The study commands in the program: each loads the recorder's plugin
// (host/command_line/plugin_file) and hands it the command.
#include "host/plugin/study_plugin.h"

#include <ostream>

#include "host/command_line/plugin_file.h"
#include "host/plugin/study_commands.h"
#include "host/run/run_options.h"

namespace retrace::host {
namespace {

int run_in_plugin(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
    const Result<void*> loaded = load_plugin_entry(
        {kStudyPluginFile, kStudyPluginEntry, kStudyPluginInterfaceSymbol, kStudyPluginInterface},
        "recorder");
    if (!loaded) {
        return refuse(err, loaded.refusal());
    }
    const auto entry = reinterpret_cast<StudyPluginEntry>(*loaded);
    StudyPluginCall call;
    call.argc = argc;
    call.argv = argv;
    call.out = plugin_output(out);
    call.err = plugin_output(err);
    return entry(call);
}

}  // namespace

int run_record_command(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
    return run_in_plugin(argc, argv, out, err);
}

int run_storyboard_command(int argc, const char* const argv[], std::ostream& out,
                           std::ostream& err) {
    return run_in_plugin(argc, argv, out, err);
}

int run_timeline_command(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
    return run_in_plugin(argc, argv, out, err);
}

}  // namespace retrace::host
