// A run's outputs against the faults around them: outputs that are inputs or one
// another, a disk that fills up, dump folders nobody needed, standard output as a
// target, and the signals that stop a run while it writes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/run/headless_run.h"
#include "host/run/run_lifecycle.h"
#include "image/embedded_image.h"
#include "model/image_layout.h"
#include "tests/host/headless_fixture.h"
#include "tests/small_file_system.h"

extern char** environ;

namespace retrace::host {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string stored_image_bytes(uint8_t sound_irq = 0) {
    const std::span<const uint8_t> image = image::embedded_image();
    std::string bytes(image.begin(), image.end());
    bytes[layout::kSoundIrq] = static_cast<char>(sound_irq);
    return bytes;
}

size_t lines_in(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Everything under a folder: each file's size, each link's target.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        found[name] = entry.is_symlink()     ? "link to " + fs::read_symlink(entry.path()).string()
                      : entry.is_directory() ? "folder"
                                             : std::to_string(fs::file_size(entry.path()));
    }
    return found;
}

bool has_temporaries(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().find(".partial-") != std::string::npos) return true;
    }
    return false;
}

using RunOutputs = HeadlessFixture;

// Found before the machine starts: one line, exit code 2, and every file as it was.
TEST_F(RunOutputs, AnOutputThatIsAnInputOrAnotherOutputIsRefused) {
    put(path("mine.img"), stored_image_bytes());
    fs::copy_file(std::string(RETRACE_DATA_DIR) + "/music.xm", path("tune.xm"));
    fs::copy_file(RETRACE_DEFAULT_FONT, path("font.psf.gz"));
    fs::create_symlink("mine.img", path("link.wav"));
    fs::create_directory(path("pictures"));

    struct Case {
        const char* what;
        std::function<void(RunOptions&)> change;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"the trace over the image",
         [&](RunOptions& o) {
             o.image_path = path("mine.img");
             o.trace_path = path("mine.img");
         },
         "--trace " + path("mine.img") + " is also --image " + path("mine.img")},
        {"the audio through a link over the image",
         [&](RunOptions& o) {
             o.image_path = path("mine.img");
             o.audio_out_path = path("link.wav");
         },
         "--audio-out " + path("link.wav") + " is also --image"},
        {"the audio over the music",
         [&](RunOptions& o) {
             o.music_path = path("tune.xm");
             o.audio_out_path = dir_.string() + "/./tune.xm";
         },
         "is also --music " + path("tune.xm")},
        {"the trace over the font",
         [&](RunOptions& o) {
             o.font_path = path("font.psf.gz");
             o.dump_dir = path("pictures");
             o.dump_moments = {{DumpMoment::Kind::exit, 0}};
             o.trace_path = path("font.psf.gz");
         },
         "is also --font"},
        {"the trace and the audio in one file",
         [&](RunOptions& o) {
             o.trace_path = path("run.out");
             o.audio_out_path = path("run.out");
         },
         "--audio-out " + path("run.out") + " and --trace " + path("run.out") + " are one file"},
        {"the trace where a picture goes",
         [&](RunOptions& o) {
             o.dump_dir = path("pictures");
             o.dump_moments = {{DumpMoment::Kind::pass, 1}};
             o.trace_path = path("pictures/pass-1.png");
         },
         "are one file"},
    };
    const auto before = snapshot(dir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions options = space_run();
        c.change(options);
        EXPECT_EQ(run(options), kExitUsage);
        EXPECT_NE(err_.find(c.said), std::string::npos) << err_;
        EXPECT_EQ(lines_in(err_), 1u) << err_;
        EXPECT_EQ(snapshot(dir_), before);
        EXPECT_EQ(read(path("mine.img")), stored_image_bytes());
    }
}

// The first write that fails stops the run (which would otherwise wait for Space until
// its time limit and say so): one line naming the file and the system's reason, exit
// code 1, and nothing of the file left. A device that is full stands in where no file system
// of our own can be mounted.
TEST_F(RunOutputs, AFullDiskStopsTheRunAndLeavesNoPartialFile) {
    testing_support::SmallFileSystem disk(64 << 10);
    const fs::path place = disk.mounted() ? disk.path() : fs::path("/dev");
    put(path("sound.img"), stored_image_bytes(7));
    struct Case {
        const char* what;
        std::function<void(RunOptions&)> change;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"the trace", [&](RunOptions& o) { o.trace_path = (place / "t.jsonl").string(); },
         "t.jsonl"},
        {"the audio",
         [&](RunOptions& o) {
             o.image_path = path("sound.img");
             o.presses = {*parse_key_press("1@0.3")};
             o.audio_out_path = (place / "a.wav").string();
         },
         "a.wav"},
        {"the pictures",
         [&](RunOptions& o) {
             o.dump_dir = (place / "pictures").string();
             for (uint64_t pass = 1; pass <= 60; ++pass)
                 o.dump_moments.push_back({DumpMoment::Kind::pass, pass});
         },
         "pictures/pass-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!disk.mounted() && c.file.find('/') != std::string::npos) {
            std::cout << "skipped for " << c.what << ": " << disk.reason() << "\n";
            continue;
        }
        RunOptions options = space_run();
        options.presses.clear();
        options.max_seconds = 600;
        c.change(options);
        if (!disk.mounted()) {
            const std::string full = "/dev/full";
            (options.trace_path ? options.trace_path : options.audio_out_path) = full;
        }
        EXPECT_EQ(run(options), kExitWriteFailed) << err_;
        const std::string expected_start =
            "retrace: cannot write " + (disk.mounted() ? (place / c.file).string() : "/dev/full");
        EXPECT_EQ(err_.substr(0, expected_start.size()), expected_start) << err_;
        EXPECT_NE(err_.find(": No space left on device\n"), std::string::npos) << err_;
        EXPECT_EQ(lines_in(err_), 1u) << err_;
        if (!disk.mounted()) continue;
        EXPECT_FALSE(has_temporaries(place));
        EXPECT_FALSE(fs::exists(place / "t.jsonl"));
        EXPECT_FALSE(fs::exists(place / "a.wav"));
        fs::remove_all(place / "pictures");
    }
}

// A run stopped by a failed write says so of the pictures it did not come to, rather
// than that they never came; a run that simply ended keeps its own words.
TEST_F(RunOutputs, MomentsLostToAFailedWriteAreSaidAsSuch) {
    RunOptions options = space_run();
    options.presses.clear();
    options.max_seconds = 600;
    options.trace_path = "/dev/full";
    options.dump_dir = path("pictures");
    options.dump_moments = {{DumpMoment::Kind::pass, 1000000}};
    EXPECT_EQ(run(options), kExitWriteFailed) << err_;
    EXPECT_NE(out_.find("retrace: no picture of pass:1000000: the run stopped before it, when an "
                        "output could not be written\n"),
              std::string::npos)
        << out_;
    EXPECT_EQ((out_ + err_).find("never came"), std::string::npos) << out_ << err_;
}

// A dump folder is made for the first picture, so a run refused before it starts, or
// one whose moments never come, leaves none behind.
TEST_F(RunOutputs, NoEmptyDumpFolderIsLeftBehind) {
    put(path("short.img"), "xyz");
    RunOptions refused = space_run();
    refused.image_path = path("short.img");
    refused.dump_dir = path("refused/pictures");
    refused.dump_moments = {{DumpMoment::Kind::pass, 1}};
    EXPECT_EQ(run(refused), kExitUsage);

    RunOptions never = space_run();
    never.dump_dir = path("never");
    never.dump_moments = {{DumpMoment::Kind::pass, 99999}};
    EXPECT_EQ(run(never), kExitWriteFailed) << err_;
    EXPECT_NE(err_.find("no picture of pass:99999"), std::string::npos) << err_;

    EXPECT_FALSE(fs::exists(path("refused")));
    EXPECT_FALSE(fs::exists(path("never")));
}

// The program itself, started with its standard output and error going to files or a
// pipe, so that a test can signal it while it runs.
class Program {
public:
    Program(const std::vector<std::string>& arguments, const std::string& out_path,
            const std::string& err_path) {
        std::vector<std::string> all = {RETRACE_BINARY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (out_path.empty()) {
            int ends[2];
            if (::pipe(ends) == 0) {
                posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
                posix_spawn_file_actions_addclose(&actions, ends[0]);
                out_pipe_ = ends[0];
                write_end_ = ends[1];
            }
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (write_end_ >= 0) ::close(write_end_);
    }
    ~Program() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_pipe_ >= 0) ::close(out_pipe_);
    }

    bool started() const { return pid_ > 0; }
    void signal(int number) const { ::kill(pid_, number); }
    // All it writes to its standard output, when that is a pipe, until it closes it.
    std::string read_all() {
        std::string bytes;
        char block[65536];
        for (ssize_t n; (n = ::read(out_pipe_, block, sizeof block)) > 0;) bytes.append(block, n);
        return bytes;
    }
    // The exit code, or -1 when a signal killed it; nothing when it has not ended within
    // `seconds`.
    std::optional<int> wait_for(double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The exit code, or -1 when a signal killed it.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_pipe_ = -1;
    int write_end_ = -1;
    bool waited_ = false;
};

// Waits up to a limit for a file in the folder whose name holds `part` to grow past `bytes`.
bool grows_past(const fs::path& folder, const std::string& part, uintmax_t bytes) {
    for (int i = 0; i < 600; ++i) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::error_code ignored;
            if (entry.path().filename().string().find(part) != std::string::npos &&
                entry.file_size(ignored) > bytes) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
    return value;
}

// A long run with sound stopped midway by each signal: every output finished for what
// was played (the WAV's header says its data, the trace ends at a whole line), one line
// naming the signal, and 128 + the signal's number.
TEST_F(RunOutputs, ASignalStopsTheRunWithItsOutputsWhole) {
    put(path("sound.img"), stored_image_bytes(7));
    for (const auto& [signal, code] : {std::pair{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}}) {
        SCOPED_TRACE(signal_name(signal));
        fs::remove(path("t.jsonl"));
        fs::remove(path("a.wav"));
        Program program(
            {"--headless", "--image", path("sound.img"), "--press", "1@0.3", "--max-seconds",
             "100000", "--trace", path("t.jsonl"), "--audio-out", path("a.wav")},
            path("out"), path("err"));
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(grows_past(dir_, "a.wav.partial-", 2 << 20));
        program.signal(signal);
        EXPECT_EQ(program.wait(), code);
        const std::string said = read(path("err"));
        const std::string start = "retrace: stopped by " + signal_name(signal) + " after ";
        EXPECT_EQ(said.substr(0, start.size()), start) << said;
        EXPECT_TRUE(said.ends_with(" emulated seconds\n")) << said;
        EXPECT_EQ(lines_in(said), 1u) << said;
        EXPECT_FALSE(has_temporaries(dir_));

        const std::string wav = read(path("a.wav"));
        ASSERT_GT(wav.size(), 2u << 20);
        EXPECT_EQ(le32(wav, 4), wav.size() - 8);
        EXPECT_EQ(le32(wav, 40), wav.size() - 44);
        EXPECT_EQ((wav.size() - 44) % 4, 0u);

        const std::string trace = read(path("t.jsonl"));
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), '\n');
        std::istringstream lines(trace);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    }
}

// A run blocked on a pipe, its reader stalled (the trace) or never come (a picture), still
// ends within a second of a signal, with one line for the output it gave up on.
TEST_F(RunOutputs, ASignalStopsARunBlockedOnAPipe) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* fifo;
        bool reader;
        int signal;
    };
    fs::create_directories(dir_ / "pics");
    const Case cases[] = {
        {"trace", {"--trace", path("t.fifo")}, "t.fifo", true, SIGTERM},
        {"picture",
         {"--dump", path("pics"), "--dump-at", "pass:1"},
         "pics/pass-1.png",
         false,
         SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fifo = path(c.fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // A reader that takes nothing: the pipe fills and the run waits to write.
        const int reader = c.reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        std::vector<std::string> args = {"--headless", "--max-seconds", "100000", "--press",
                                         "space@pass:420"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Program program(args, path("out"), path("err"));
        ASSERT_TRUE(program.started());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        program.signal(c.signal);
        EXPECT_EQ(program.wait_for(1.0), 128 + c.signal) << read(path("err"));
        const std::string said = read(path("err"));
        EXPECT_NE(said.find("retrace: stopped by " + signal_name(c.signal)), std::string::npos)
            << said;
        EXPECT_NE(said.find(std::string(c.fifo) + ": Interrupted system call"), std::string::npos)
            << said;
        if (reader >= 0) ::close(reader);
        fs::remove(fifo);
    }
}

// A name that leads to the program's own standard output (/dev/stdout, here appended to a
// file by the shell) is written there as "-" is: what the file held stays, and the
// trace follows it.
TEST_F(RunOutputs, ANameForStandardOutputAppendsToIt) {
    for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        put(path("log.txt"), "kept\n");
        const std::string command = std::string(RETRACE_BINARY) +
                                    " --headless --press space@pass:420 --trace " + name + " >> " +
                                    path("log.txt") + " 2> " + path("err");
        ASSERT_EQ(std::system(command.c_str()), 0) << read(path("err"));
        const std::string log = read(path("log.txt"));
        ASSERT_TRUE(log.starts_with("kept\n")) << log.substr(0, 200);
        std::istringstream lines(log.substr(5));
        size_t count = 0;
        for (std::string line; std::getline(lines, line); ++count)
            ASSERT_TRUE(nlohmann::json::accept(line)) << line;
        EXPECT_GT(count, 500u);
        EXPECT_FALSE(has_temporaries(dir_));
    }
}

// "-" is standard output, here a pipe: the trace goes through it as it would into a
// file, and the run's own messages go with the errors so as not to mix with it.
TEST_F(RunOutputs, StandardOutputTakesTheTraceAndTheMessagesMoveAside) {
    const std::vector<std::string> common = {"--headless", "--press",        "space@pass:400",
                                             "--dump",     path("pictures"), "--dump-at",
                                             "pass:1"};
    std::vector<std::string> to_file = common;
    to_file.insert(to_file.end(), {"--trace", path("t.jsonl")});
    Program file_run(to_file, path("out"), path("err"));
    ASSERT_EQ(file_run.wait(), 0) << read(path("err"));

    std::vector<std::string> to_pipe = common;
    to_pipe.insert(to_pipe.end(), {"--trace", "-"});
    Program piped(to_pipe, "", path("err"));
    const std::string through_pipe = piped.read_all();
    ASSERT_EQ(piped.wait(), 0) << read(path("err"));
    EXPECT_EQ(through_pipe, read(path("t.jsonl")));
    EXPECT_EQ(read(path("err")), "retrace: wrote 1 picture to " + path("pictures") + "\n");
}

}  // namespace
}  // namespace retrace::host
