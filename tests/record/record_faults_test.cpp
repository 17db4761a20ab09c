// What the recorder refuses before it starts, and what it leaves when it cannot finish:
// a full disk, an interruption. Never a file that looks finished but is not.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio/embedded_music.h"
#include "host/record/formats.h"
#include "image/embedded_image.h"
#include "tests/case_name.h"
#include "tests/record/record_fixture.h"

extern char** environ;

namespace retrace::record_test {
namespace {

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;  // the output first, in the test's folder
    const char* says;               // part of the one line
};

class RecordRefuses : public RecordFixture, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RecordRefuses, InOneLineBeforeAnything) {
    std::vector<std::string> args = GetParam().args;
    if (!args[0].starts_with("/")) args[0] = path(args[0]);
    EXPECT_EQ(record(args), 2);
    // One line, and for what the parser refuses a pointer to the help.
    const std::string help = "Run 'retrace record --help' for usage.\n";
    std::string said = err_;
    if (said.ends_with(help)) said.resize(said.size() - help.size());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << err_;
    EXPECT_TRUE(said.starts_with("retrace: ")) << err_;
    EXPECT_NE(err_.find(GetParam().says), std::string::npos) << err_;
    EXPECT_EQ(out_, "");
    EXPECT_TRUE(files().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Input, RecordRefuses,
    testing::Values(
        RefusedCase{"unknown_extension", {"out.avi"}, ".mp4, .webm, .mkv or .gif"},
        RefusedCase{"no_extension", {"out"}, ".mp4, .webm, .mkv or .gif"},
        RefusedCase{"odd_size", {"out.mp4", "--size", "321x240"}, "even numbers"},
        RefusedCase{"tiny_size", {"out.mp4", "--size", "8x8"}, "even numbers from 16"},
        RefusedCase{"huge_size", {"out.mp4", "--size", "20000x960"}, "to 8192"},
        RefusedCase{"malformed_size", {"out.mp4", "--size", "big"}, "WIDTHxHEIGHT"},
        RefusedCase{"negative_size",
                    {"out.mp4", "--size", "-320x240"},
                    "--size -320x240 cannot be recorded: give even numbers from 16"},
        RefusedCase{"negative_height", {"out.mp4", "--size", "320x-2"}, "even numbers from 16"},
        RefusedCase{"signed_size", {"out.mp4", "--size", "+320x240"}, "WIDTHxHEIGHT"},
        RefusedCase{"size_past_any_int", {"out.mp4", "--size", "99999999999x240"}, "WIDTHxHEIGHT"},
        RefusedCase{"size_with_more", {"out.mp4", "--size", "320x240x2"}, "WIDTHxHEIGHT"},
        RefusedCase{"from_after_to",
                    {"out.mp4", "--from", "pass:50", "--to", "pass:10"},
                    "--to pass:10 comes before --from pass:50"},
        RefusedCase{
            "exit_before_a_pass", {"out.mp4", "--from", "exit", "--to", "pass:10"}, "comes before"},
        RefusedCase{"seconds_backwards", {"out.mp4", "--from", "5", "--to", "2.5"}, "comes before"},
        RefusedCase{"moment_never_reached",
                    {"out.mp4", "--press", "space@pass:420", "--to", "pass:99999"},
                    "never comes to --to pass:99999"},
        RefusedCase{
            "no_such_folder", {"missing/out.mp4"}, "missing/out.mp4: No such file or directory"},
        RefusedCase{"a_place_that_takes_no_file", {"/proc/out.mp4"}, "cannot create /proc/out.mp4"},
        RefusedCase{"lossless_mp4", {"out.mp4", "--lossless"}, "--lossless records into .mkv"},
        RefusedCase{
            "lossless_blended",
            {"out.mkv", "--lossless", "--scaling", "sharp"},
            "--lossless keeps every pixel exact, which --scaling sharp at 1600x1200 blends"},
        RefusedCase{"gif_blended", {"out.gif", "--scaling", "smooth"}, "--scaling nearest"},
        RefusedCase{"bad_fps", {"out.mp4", "--fps", "24"}, "native, 60, 50 or 30"},
        RefusedCase{"bad_image", {"out.mp4", "--image", "missing.img"}, "missing.img"}),
    testing_support::CaseName());

// An output that is one of the run's inputs, or another output, reached by any name: the
// command's own file is checked with the run's, before anything runs, and nothing
// read is written over.
struct ClashCase {
    const char* name;
    const char* command;
    std::vector<std::string> args;  // names with a dot are files in the test's folder
    const char* says;
};

class RecordClash : public RecordFixture, public testing::WithParamInterface<ClashCase> {};

TEST_P(RecordClash, IsRefusedAndTheInputKept) {
    const std::span<const uint8_t> image = image::embedded_image();
    const std::span<const uint8_t> music = audio::embedded_music();
    const auto bytes_of = [&](const std::string& name) {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::ofstream(path("in.img"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    std::ofstream(path("tune.mp4"), std::ios::binary)
        .write(reinterpret_cast<const char*>(music.data()),
               static_cast<std::streamsize>(music.size()));
    fs::copy_file(path("in.img"), path("x.mp4"));
    fs::copy_file(path("in.img"), path("sheet.png"));
    fs::create_symlink("in.img", path("link.gif"));
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) {
        const bool file = arg.find('.') != std::string::npos && arg.find('@') == std::string::npos;
        args.push_back(file ? path(arg) : arg);
    }
    EXPECT_EQ(command(GetParam().command, args), 2) << err_;
    EXPECT_NE(err_.find(GetParam().says), std::string::npos) << err_;
    EXPECT_EQ(bytes_of("in.img"), std::string(image.begin(), image.end()));
    EXPECT_EQ(bytes_of("x.mp4"), std::string(image.begin(), image.end()));
    EXPECT_EQ(bytes_of("tune.mp4"), std::string(music.begin(), music.end()));
    EXPECT_EQ(bytes_of("sheet.png"), std::string(image.begin(), image.end()));
    EXPECT_EQ(files(),
              (std::vector<std::string>{"in.img", "link.gif", "sheet.png", "tune.mp4", "x.mp4"}));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, RecordClash,
    testing::Values(
        ClashCase{"recording_is_the_image",
                  "record",
                  {"x.mp4", "--image", "x.mp4", "--to", "1"},
                  "x.mp4 is also --image"},
        ClashCase{"through_a_link", "record", {"link.gif", "--image", "in.img"}, "is also --image"},
        ClashCase{"recording_is_the_music",
                  "record",
                  {"tune.mp4", "--sound", "--press", "1@0.5", "--music", "tune.mp4"},
                  "is also --music"},
        ClashCase{"audio_out_is_the_recording",
                  "record",
                  {"out.mp4", "--sound", "--press", "1@0.5", "--audio-out", "out.mp4"},
                  "are one file"},
        ClashCase{
            "trace_is_the_recording", "record", {"out.mp4", "--trace", "out.mp4"}, "are one file"},
        ClashCase{"sheet_is_the_image",
                  "storyboard",
                  {"sheet.png", "--image", "sheet.png"},
                  "is also --image"},
        ClashCase{
            "timeline_is_the_trace", "timeline", {"t.svg", "--trace", "t.svg"}, "are one file"}),
    testing_support::CaseName());

class RecordFolderInTheWay : public RecordFixture {};

TEST_F(RecordFolderInTheWay, IsRefused) {
    fs::create_directories(dir_ / "clip.mp4");
    EXPECT_EQ(record({path("clip.mp4"), "--to", "pass:2"}), 2);
    EXPECT_NE(err_.find("clip.mp4: Is a directory"), std::string::npos) << err_;
    EXPECT_EQ(files(), std::vector<std::string>{"clip.mp4"});
}

// A recording that does not finish leaves the file it was to replace as it was, and
// one that does replaces it whole.
TEST_F(RecordFolderInTheWay, AnOldFileStaysUntilTheNewIsWhole) {
    const std::string old_bytes = "an older recording";
    std::ofstream(path("clip.gif")) << old_bytes;
    const auto contents = [&] {
        std::ifstream in(path("clip.gif"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_NE(record({path("clip.gif"), "--max-seconds", "0.2", "--quiet"}), 0);
    EXPECT_EQ(contents(), old_bytes);
    EXPECT_EQ(files(), std::vector<std::string>{"clip.gif"});
    EXPECT_EQ(record({path("clip.gif"), "--to", "pass:3", "--size", "320x240", "--quiet"}), 0)
        << err_;
    EXPECT_TRUE(contents().starts_with("GIF89a"));
    EXPECT_EQ(files(), std::vector<std::string>{"clip.gif"});
}

TEST(RecordFormats, AMissingEncoderIsNamed) {
    const host::record::Format lacking{
        host::record::Container::mp4, "mp4", "no-such-encoder", "H.264", "aac", "AAC", false};
    const std::optional<Refusal> missing = host::record::missing_codec(lacking, "out.mp4");
    ASSERT_TRUE(missing);
    EXPECT_EQ(
        missing->message,
        "this machine's FFmpeg libraries have no no-such-encoder encoder, which out.mp4 needs");
    const Result<host::record::Format> mp4 = host::record::format_for("OUT.MP4", false);
    ASSERT_TRUE(mp4);
    EXPECT_FALSE(host::record::missing_codec(*mp4, "OUT.MP4"));
}

// The program itself, in a process of its own.
class RecordProcess : public RecordFixture {
protected:
    pid_t spawn(const std::vector<std::string>& args) {
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, path("err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }
    static int exit_code_of(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

struct SignalCase {
    const char* name;
    int signal;
    int exit_code;
};

class RecordInterrupted : public RecordProcess, public testing::WithParamInterface<SignalCase> {};

// Stopped while it writes: the partial file is gone, and nothing is in its place.
TEST_P(RecordInterrupted, LeavesNoFile) {
    fs::create_directories(dir_ / "out");
    const pid_t pid = spawn(
        {RETRACE_BINARY, "record", path("out/intro.mp4"), "--press", "space@pass:420", "--quiet"});
    ASSERT_GT(pid, 0);
    // Once the file is begun (the run's survey done), the signal comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fs::is_empty(dir_ / "out") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(fs::is_empty(dir_ / "out")) << "the recording never began";
    kill(pid, GetParam().signal);
    EXPECT_EQ(exit_code_of(pid), GetParam().exit_code) << read("err.txt");
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
    EXPECT_NE(read("err.txt").find("was not written"), std::string::npos) << read("err.txt");
}

INSTANTIATE_TEST_SUITE_P(Signals, RecordInterrupted,
                         testing::Values(SignalCase{"interrupt", SIGINT, 130},
                                         SignalCase{"terminate", SIGTERM, 143}),
                         testing_support::CaseName());

// A disk that fills midway, a small tmpfs of its own in a mount namespace: a message,
// exit code 1, the partial file removed.
TEST_F(RecordProcess, AFullDiskLeavesNoFile) {
    fs::create_directories(dir_ / "disk");
    const std::string disk = path("disk");
    const std::string script = "mount -t tmpfs -o size=256k tmpfs '" + disk + "' || exit 99; '" +
                               std::string(RETRACE_BINARY) + "' record '" + disk +
                               "/intro.mp4' --size 640x480 --press space@pass:420 --quiet 2>'" +
                               path("err.txt") + "'; echo \\$? >'" + path("code.txt") +
                               "'; ls -A '" + disk + "' >'" + path("left.txt") + "'";
    int ran = -1;
    for (const char* unshare : {"unshare --mount", "unshare --user --map-root-user --mount"}) {
        ran = std::system((std::string(unshare) + " sh -c \"" + script + "\" 2>/dev/null").c_str());
        if (ran == 0) break;
    }
    if (ran != 0) GTEST_SKIP() << "no mount namespace with a tmpfs can be made here";
    EXPECT_EQ(read("code.txt"), "1\n") << read("err.txt");
    EXPECT_NE(read("err.txt").find("No space left on device"), std::string::npos)
        << read("err.txt");
    EXPECT_EQ(read("left.txt"), "");
}

}  // namespace
}  // namespace retrace::record_test
