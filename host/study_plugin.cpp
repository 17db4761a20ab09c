// The study commands in the program: each loads the recorder's plugin from beside the
// program and hands it the command.
#include "host/study_plugin.h"

#include <dlfcn.h>

#include <filesystem>
#include <ostream>
#include <system_error>

#include "host/beside_program.h"
#include "host/run_options.h"
#include "host/study_commands.h"

namespace host {
namespace {

int run_in_plugin(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
    const std::filesystem::path path = beside_program(kStudyPluginFile);
    std::error_code error;
    if (!path.is_absolute() || !std::filesystem::is_regular_file(path, error)) {
        err << "retrace: this installation has no recorder (" << path.string() << " is missing)\n";
        return kExitUsage;
    }
    // Never closed: FFmpeg's libraries and the plugin's objects end with the process.
    void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = plugin == nullptr
                           ? nullptr
                           : reinterpret_cast<StudyPluginEntry>(dlsym(plugin, kStudyPluginEntry));
    if (entry == nullptr) {
        const char* reason = dlerror();
        err << "retrace: the recorder cannot be loaded (" << (reason ? reason : path.c_str())
            << ")\n";
        return kExitUsage;
    }
    StudyPluginCall call;
    call.argc = argc;
    call.argv = argv;
    call.out = &out;
    call.err = &err;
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

}  // namespace host
