#include "golden_runs.h"

#include <ostream>
#include <sstream>

#include "host/command_line/command_line.h"
#include "host/command_line/image_commands.h"

namespace retrace::golden {
namespace {

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

std::vector<std::string> image_command(const GoldenRun& run, const std::string& image) {
    std::vector<std::string> words{"image", "build"};
    words.insert(words.end(), run.image_build.begin(), run.image_build.end());
    words.insert(words.end(), {"-o", image});
    return words;
}

std::vector<std::string> run_command(const GoldenRun& run, const std::string& image,
                                     const std::string& trace) {
    std::vector<std::string> words{"retrace", "--headless"};
    if (!run.image_build.empty()) words.insert(words.end(), {"--image", image});
    words.insert(words.end(), run.run.begin(), run.run.end());
    words.insert(words.end(), {"--trace", trace});
    return words;
}

// Both commands take argv as main gives it.
std::vector<char*> argv_of(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

bool succeeded(int code, const std::vector<std::string>& words, const std::ostringstream& said,
               std::ostream& err) {
    if (code == 0) return true;
    err << said.str() << "`" << joined(words) << "` ended with exit code " << code << "\n";
    return false;
}

}  // namespace

const std::vector<GoldenRun>& golden_runs() {
    // Space at pass 420, as ./dev.sh run presses it: after the reveal. The showcase holds
    // its exit screen until Space, pressed again at 16 s, 1.8 s into the hold.
    static const std::vector<GoldenRun> runs = {
        {"stored", {}, {"--press", "space@pass:420"}},
        {"showcase", {"--showcase"}, {"--press", "space@pass:420,space@16"}},
    };
    return runs;
}

std::string command_lines(const GoldenRun& run) {
    const std::string image = run.name + ".img";
    std::string lines;
    if (!run.image_build.empty()) lines = "retrace " + joined(image_command(run, image)) + " && ";
    return lines + joined(run_command(run, image, "TRACE"));
}

bool write_trace(const GoldenRun& run, const std::filesystem::path& work,
                 const std::filesystem::path& trace, std::ostream& err) {
    const std::string image = (work / (run.name + ".img")).string();
    std::ostringstream out, said;
    if (!run.image_build.empty()) {
        std::vector<std::string> words = image_command(run, image);
        std::vector<char*> argv = argv_of(words);
        const int code =
            host::run_image_command(static_cast<int>(words.size()), argv.data(), out, said);
        if (!succeeded(code, words, said, err)) return false;
    }
    std::vector<std::string> words = run_command(run, image, trace.string());
    std::vector<char*> argv = argv_of(words);
    const int code = host::run_command_line(static_cast<int>(words.size()), argv.data(), out, said);
    return succeeded(code, words, said, err);
}

}  // namespace retrace::golden
