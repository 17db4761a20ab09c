// The recorder plugin's two exported symbols, its interface version and its entry
// (host/plugin/study_plugin.h); everything else in retrace-record.so is hidden, the host and
// machine it carries included.
#include <cstdint>
#include <string_view>

#include "host/plugin/study_commands.h"
#include "host/plugin/study_plugin.h"
#include "host/run/refusal.h"
#include "host/run/run_options.h"

extern "C" __attribute__((visibility("default"))) const uint32_t retrace_study_interface =
    retrace::host::kStudyPluginInterface;

extern "C" __attribute__((visibility("default"))) int retrace_study_run(
    const retrace::host::StudyPluginCall& call) {
    retrace::host::PluginOutputStream out(call.out), err(call.err);
    if (call.interface_version != retrace::host::kStudyPluginInterface) {
        retrace::host::say(
            err, {"the recorder's plugin comes from another build of retrace; install the "
                  "two together"});
        return retrace::host::kExitUsage;
    }
    const std::string_view command = call.argc > 0 ? call.argv[0] : "";
    if (command == "storyboard")
        return retrace::host::run_storyboard_command(call.argc, call.argv, out, err);
    if (command == "timeline")
        return retrace::host::run_timeline_command(call.argc, call.argv, out, err);
    return retrace::host::run_record_command(call.argc, call.argv, out, err);
}
