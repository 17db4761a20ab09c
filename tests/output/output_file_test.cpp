// Every kind of place an output may go, what is left there after a commit, a failure or
// an abandoned file, and the outputs a run must refuse before it writes anything.
#include "output/output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "tests/small_file_system.h"

namespace retrace::output {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public testing::Test {
public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "retrace-output-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Temporaries left anywhere in the test's folder.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            if (entry.path().filename().string().find(".partial-") != std::string::npos)
                found.push_back(entry.path().string());
        }
        return found;
    }

    fs::path dir_;
};

std::string read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Each target written through OutputFile; `written` says where the bytes must be and
// what must still stand at the name.
struct Target {
    const char* name;
    std::function<std::string(OutputFileTest&)> make;  // the name to write to
    std::function<void(OutputFileTest&, const std::string& bytes)> written;
};

class Targets : public OutputFileTest, public testing::WithParamInterface<Target> {};

TEST_P(Targets, GetTheWholeOutputAndKeepWhatTheyAre) {
    const std::string name = GetParam().make(*this);
    const std::string bytes = std::string(3 << 20, 'r') + "end\n";  // past the write buffer
    {
        OutputFile file(name);
        file.write(bytes);
        ASSERT_TRUE(file.commit()) << file.error()->message();
    }
    GetParam().written(*this, bytes);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

const Target kTargets[] = {
    {"NewFile", [](OutputFileTest& t) { return t.path("new.out"); },
     [](OutputFileTest& t, const std::string& bytes) {
         EXPECT_EQ(read(t.path("new.out")), bytes);
     }},
    {"OlderFileReplacedWholeWithItsPermissions",
     [](OutputFileTest& t) {
         put(t.path("old.out"), "old");
         ::chmod(t.path("old.out").c_str(), 0640);
         return t.path("old.out");
     },
     [](OutputFileTest& t, const std::string& bytes) {
         EXPECT_EQ(read(t.path("old.out")), bytes);
         EXPECT_EQ(fs::status(t.path("old.out")).permissions(),
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
     }},
    {"LinkWrittenThrough",
     [](OutputFileTest& t) {
         fs::create_directory(t.path("real"));
         put(t.path("real/run.out"), "old");
         fs::create_symlink("real/run.out", t.path("link.out"));
         return t.path("link.out");
     },
     [](OutputFileTest& t, const std::string& bytes) {
         EXPECT_TRUE(fs::is_symlink(t.path("link.out")));
         EXPECT_EQ(read(t.path("real/run.out")), bytes);
     }},
    {"LinkToLinkToNothingCreatesItsEnd",
     [](OutputFileTest& t) {
         fs::create_directory(t.path("real"));
         fs::create_symlink("real/second.out", t.path("first.out"));
         fs::create_symlink("absent.out", t.path("real/second.out"));
         return t.path("first.out");
     },
     [](OutputFileTest& t, const std::string& bytes) {
         EXPECT_TRUE(fs::is_symlink(t.path("first.out")));
         EXPECT_TRUE(fs::is_symlink(t.path("real/second.out")));
         EXPECT_EQ(read(t.path("real/absent.out")), bytes);
     }},
    {"NullDevice", [](OutputFileTest&) { return std::string("/dev/null"); },
     [](OutputFileTest&, const std::string&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
    {"Pipe",
     [](OutputFileTest& t) {
         ::mkfifo(t.path("pipe").c_str(), 0600);
         // The reader keeps what came through the pipe beside it.
         std::thread([path = t.path("pipe"), copy = t.path("came-through")] {
             put(copy, read(path));
         }).detach();
         return t.path("pipe");
     },
     [](OutputFileTest& t, const std::string& bytes) {
         for (int i = 0; i < 200 && read(t.path("came-through")).size() < bytes.size(); ++i)
             std::this_thread::sleep_for(std::chrono::milliseconds(10));
         EXPECT_EQ(read(t.path("came-through")), bytes);
         EXPECT_TRUE(fs::is_fifo(t.path("pipe")));
     }},
};

INSTANTIATE_TEST_SUITE_P(EveryKind, Targets, testing::ValuesIn(kTargets),
                         testing_support::CaseName());

// "-" writes into whatever standard output is, here a file, which is neither renamed
// over nor truncated.
TEST_F(OutputFileTest, StandardOutputIsWrittenWhereItStands) {
    put(path("stdout"), "before;");
    struct stat before;
    ASSERT_EQ(::stat(path("stdout").c_str(), &before), 0);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open(path("stdout").c_str(), O_WRONLY);
    ::lseek(file, 0, SEEK_END);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    bool committed = false;
    {
        OutputFile out("-");
        out.write("written");
        out.rewrite(0, "W");
        committed = out.commit();
    }
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_TRUE(committed);
    EXPECT_EQ(read(path("stdout")), "before;Written");
    struct stat after;
    ::stat(path("stdout").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(OutputFileTest, UntilCommittedTheNameKeepsItsOldFileAndAbandoningLeavesIt) {
    put(path("run.out"), "old");
    OutputFile file(path("run.out"));
    file.write(std::string(2 << 20, 'x'));
    ASSERT_TRUE(file.flush_to_disk());
    EXPECT_EQ(read(path("run.out")), "old");
    EXPECT_EQ(leftovers().size(), 1u);
    file.abandon();
    EXPECT_EQ(read(path("run.out")), "old");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(OutputFileTest, RewritesInPlaceButNotIntoAPipe) {
    {
        OutputFile file(path("header.out"));
        file.write("....data");
        ASSERT_TRUE(file.can_rewrite());
        file.rewrite(0, "HEAD");
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(read(path("header.out")), "HEADdata");

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string name = "/proc/self/fd/" + std::to_string(ends[1]);
    {
        OutputFile piped(name);
        EXPECT_FALSE(piped.can_rewrite());
        EXPECT_TRUE(piped.direct());
    }
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST_F(OutputFileTest, ADeviceThatIsFullFailsWithTheSystemsReason) {
    OutputFile file("/dev/full");
    file.write("a line\n");
    EXPECT_FALSE(file.commit());
    ASSERT_TRUE(file.failed());
    EXPECT_EQ(file.error()->message(), "cannot write /dev/full: No space left on device");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// The first write that does not fit fails at once and takes the temporary with it; the
// file it was to replace stays as it was.
TEST_F(OutputFileTest, AFullFileSystemLeavesTheOlderFileAndNoTemporary) {
    testing_support::SmallFileSystem small(64 << 10);
    if (!small.mounted()) GTEST_SKIP() << small.reason();
    const std::string name = (small.path() / "run.out").string();
    put(name, "old");
    OutputFile file(name);
    file.write(std::string(2 << 20, 'x'));
    EXPECT_TRUE(file.failed());
    EXPECT_EQ(file.error()->reason(), "No space left on device");
    EXPECT_EQ(fs::directory_iterator(small.path())->path().filename(), "run.out");
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(read(name), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(small.path()), fs::directory_iterator()), 1);
}

TEST_F(OutputFileTest, PlacesThatCannotTakeAFileAreRefusedBeforeAnythingIsMade) {
    fs::create_directory(path("folder"));
    put(path("file"), "x");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {path("folder"), "Is a directory"},
        {path("new/"), "Is a directory"},
        {path("missing/run.out"), "No such file or directory"},
        {path("file/run.out"), "Not a directory"},
    };
    for (const auto& [name, reason] : cases) {
        const std::optional<OutputError> problem = check_output(name);
        ASSERT_TRUE(problem) << name;
        EXPECT_EQ(problem->reason(), reason) << name;
        EXPECT_EQ(problem->message(), "cannot write " + name + ": " + reason);
        OutputFile file(name);
        ASSERT_TRUE(file.failed()) << "opened " << name;
        EXPECT_EQ(file.error()->message(), "cannot create " + name + ": " + reason);
        EXPECT_FALSE(file.commit()) << name;
    }
    EXPECT_FALSE(check_output(path("file")));
    EXPECT_FALSE(check_output("/dev/null"));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(path("new")));
}

TEST_F(OutputFileTest, ClashesAreOutputsThatAreInputsOrOneAnother) {
    put(path("image.img"), "x");
    fs::create_hard_link(path("image.img"), path("hard.img"));
    fs::create_symlink("image.img", path("soft.img"));
    fs::create_symlink("later.out", path("dangling.out"));
    const std::vector<RunFile> inputs = {{"--image", path("image.img")}};
    struct Case {
        std::vector<RunFile> outputs;
        std::string said;  // empty: no clash
    };
    const std::vector<Case> cases = {
        {{{"--trace", path("a.out")}, {"--audio-out", path("b.out")}}, ""},
        {{{"--trace", "/dev/null"}, {"--audio-out", "/dev/null"}}, ""},
        {{{"--trace", path("image.img")}},
         "--trace " + path("image.img") + " is also --image " + path("image.img") +
             ": a run never writes over a file it reads"},
        {{{"--trace", path("hard.img")}}, "--trace " + path("hard.img") + " is also --image"},
        {{{"--audio-out", path("soft.img")}}, "--audio-out " + path("soft.img") + " is also"},
        {{{"--trace", path("a.out")}, {"--audio-out", dir_.string() + "/./a.out"}},
         "--trace " + path("a.out") + " and --audio-out " + dir_.string() +
             "/./a.out are one file: each output needs a file of its own"},
        {{{"--trace", path("dangling.out")}, {"--audio-out", path("later.out")}},
         "--trace " + path("dangling.out") + " and --audio-out"},
        {{{"--trace", "-"}, {"--audio-out", "/dev/stdout"}},
         "--trace standard output and --audio-out /dev/stdout are one file"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> clash = find_clash(inputs, c.outputs);
        if (c.said.empty()) {
            EXPECT_FALSE(clash) << *clash;
        } else {
            ASSERT_TRUE(clash) << c.said;
            EXPECT_EQ(clash->substr(0, c.said.size()), c.said);
        }
    }
}

}  // namespace
}  // namespace retrace::output
