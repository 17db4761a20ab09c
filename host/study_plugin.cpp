// The study commands in the program: each loads the recorder's plugin from beside the
// program and hands it the command.
#include "host/study_plugin.h"

#include <ostream>

#include "host/plugin_loader.h"
#include "host/run_options.h"
#include "host/study_commands.h"

namespace host {
namespace {

int run_in_plugin(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
    const OpenedPlugin plugin = open_plugin(
        {kStudyPluginFile, kStudyPluginEntry, kStudyPluginInterfaceSymbol, kStudyPluginInterface});
    switch (plugin.problem) {
        case OpenedPlugin::Problem::none: break;
        case OpenedPlugin::Problem::missing:
            err << "retrace: this installation has no recorder (" << plugin.path.string()
                << " is missing)\n";
            return kExitUsage;
        case OpenedPlugin::Problem::unloadable:
            err << "retrace: the recorder cannot be loaded (" << plugin.reason << ")\n";
            return kExitUsage;
        case OpenedPlugin::Problem::other_build:
            err << "retrace: the recorder's plugin (" << plugin.path.string()
                << ") comes from another build of retrace; install the two together\n";
            return kExitUsage;
    }
    StudyPluginCall call;
    call.argc = argc;
    call.argv = argv;
    call.out = plugin_output(out);
    call.err = plugin_output(err);
    return reinterpret_cast<StudyPluginEntry>(plugin.entry)(call);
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

}  // namespace host
