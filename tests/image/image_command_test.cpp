#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos_program.h"
#include "host/command_line/image_commands.h"
#include "image/embedded_image.h"
#include "image/image.h"
#include "image/image_bytes.h"
#include "model/image_layout.h"
#include "tests/image/fixtures.h"
#include "tests/refusal_checks.h"

namespace retrace::image {
namespace {

using testing::contains;
using testing::ends_with;
using testing::starts_with;
using testing_support::done;

struct CommandResult {
    // 0 for success and 2 for the failures tested here, both for bad usage and for bad input
    // files.
    int exit_code;
    std::string out;
    std::string err;
};

CommandResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "image");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    std::ostringstream out;
    std::ostringstream err;
    const int exit_code =
        host::run_image_command(static_cast<int>(argv.size()), argv.data(), out, err);
    return {exit_code, out.str(), err.str()};
}

// Counts newlines, so a message without a final newline counts as 0 and fails the one-line checks
// too.
size_t line_count(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

class ImageCommand : public ::testing::Test {
protected:
    // Declared before output, whose initializer calls it: members are initialized in the order of
    // declaration. GoogleTest builds a new fixture for each test, so the tests share no files.
    testing::TempFolder folder;
    std::string output = folder.file("intro.img");
};

TEST_F(ImageCommand, BuildWithNoOptionsWritesTheEmbeddedImage) {
    const CommandResult result = run({"build", "-o", output});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<uint8_t> bytes = testing::read_bytes(output);
    const auto stored = embedded_image();
    // The form with four iterators also compares the lengths, so a truncated or longer file fails.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), stored.begin(), stored.end()));
    // The listing also proves that no temporary file stays beside the output.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"intro.img"});
}

// With no --assets the build packs the built-in image's own assets, which the program
// carries: the same bytes as the source tree's data/, whatever the options.
TEST_F(ImageCommand, BuildWithoutAssetsPacksWhatTheSourceFolderHolds) {
    const std::vector<std::vector<std::string>> option_sets = {
        {},
        {"--showcase"},
        {"--effect-flags", "0x3B", "--exit-options", "1", "--sound-irq", "7"},
        {"--cycle-table", "9:30,6:0x12C:down"},
    };
    for (const std::vector<std::string>& options : option_sets) {
        std::vector<std::string> carried = {"build", "-o", output};
        carried.insert(carried.end(), options.begin(), options.end());
        std::vector<std::string> from_folder = carried;
        const std::string folder_image = folder.file("folder.img");
        from_folder[2] = folder_image;
        from_folder.insert(from_folder.end(), {"--assets", RETRACE_DATA_DIR});
        const CommandResult built = run(carried);
        ASSERT_EQ(built.exit_code, 0) << built.err;
        ASSERT_EQ(run(from_folder).exit_code, 0);
        EXPECT_EQ(testing::read_bytes(output), testing::read_bytes(folder_image))
            << ::testing::PrintToString(options);
    }
}

TEST_F(ImageCommand, BuildOptionsLandInTheImage) {
    const CommandResult result =
        run({"build", "--effect-flags", "0x3B", "--exit-options", "1", "--sound-irq", "0x7",
             "--cycle-table", "9:30,6:0x12C:down", "--output", output});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<uint8_t> bytes = testing::read_bytes(output);
    EXPECT_EQ(bytes[layout::kEffectFlags], 0x3B);
    EXPECT_EQ(bytes[layout::kExitOptions], 0x01);
    EXPECT_EQ(bytes[layout::kSoundIrq], 0x07);
    // Words are stored low byte first. "9:30" becomes 9, 0, 30, 0. In "6:0x12C:down" the direction
    // sets the top bit of the count, giving 6, 0x80, and 0x12C becomes 0x2C, 0x01. The builder
    // adds the end mark FFFFh itself.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + layout::kCycleTable,
                                   bytes.begin() + layout::kCycleTable + 10),
              (std::vector<uint8_t>{9, 0, 30, 0, 6, 0x80, 0x2C, 0x01, 0xFF, 0xFF}));
}

TEST_F(ImageCommand, UsageErrorsExitWithTwoAndWriteNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"build", "--effect-flags", "256", "-o", output},
        {"build", "--exit-options", "0x", "-o", output},
        {"build", "--sound-irq", "-1", "-o", output},
        {"build", "--cycle-table", "9:30:up", "-o", output},
        {"build", "--assets", folder.file("nowhere"), "-o", output},
        {"build", "--frobnicate", "-o", output},
        {"build"},
        {"check"},
        {"frobnicate"},
        {},
    };
    for (const auto& arguments : cases) {
        const CommandResult result = run(arguments);
        const std::string name = ::testing::PrintToString(arguments);
        EXPECT_EQ(result.exit_code, 2) << name;
        EXPECT_TRUE(contains(result.err, "--help' for usage.")) << name;
        EXPECT_EQ(result.out, "") << name;
    }
    EXPECT_TRUE(folder.names().empty());
    EXPECT_EQ(run({}).err,
              "retrace image: a command is needed; the commands are build, check, show, "
              "extract and exe\nRun 'retrace image --help' for usage.\n");
    EXPECT_EQ(run({"frobnicate"}).err,
              "retrace image: there is no command 'frobnicate'; the commands are build, check, "
              "show, extract and exe\nRun 'retrace image --help' for usage.\n");
}

// The value is quoted as it was typed, in hex and not as 442, and the hint points to the help of
// build instead of the general help.
TEST_F(ImageCommand, UsageErrorNamesTheSubcommandAndTheValue) {
    const CommandResult result = run({"build", "--effect-flags", "0x1BA", "-o", output});
    EXPECT_TRUE(contains(result.err, "\"0x1BA\" is not a number from 0 to 255"));
    EXPECT_TRUE(ends_with(result.err, "Run 'retrace image build --help' for usage.\n"));
}

TEST_F(ImageCommand, BrokenAssetIsOneLineAndNoFile) {
    testing::AssetFolder assets;
    assets.write_text("scroll-text.txt", "TOO SHORT");
    const CommandResult result = run({"build", "--assets", assets.path().string(), "-o", output});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(starts_with(
        result.err, "retrace image build: " + assets.file("scroll-text.txt") + ": 9 characters"));
    EXPECT_EQ(line_count(result.err), 1u);
    EXPECT_TRUE(folder.names().empty());
}

TEST_F(ImageCommand, CycleTableOutsideThePaletteIsRefusedWithoutAFile) {
    const CommandResult result = run({"build", "--cycle-table", "0:0,9:3", "-o", output});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(starts_with(result.err,
                            "retrace image build: --cycle-table entry 2 (ByteCount 9, EntryOffset "
                            "3, CYCLE_DOWN clear)"));
    EXPECT_TRUE(folder.names().empty());
}

TEST_F(ImageCommand, CheckTellsValidOrTheProblem) {
    done(write_image_file(output, embedded_image()));
    CommandResult result = run({"check", output});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, output + ": valid intro image\n");

    std::vector<uint8_t> broken(embedded_image().begin(), embedded_image().end());
    broken[layout::kStarNextSpeed] = 9;
    done(write_image_file(output, broken));
    result = run({"check", output});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, "retrace image check: " + output +
                              ": StarSpawnState.NextSpeed at 0144h is 9; allowed: 1 to 6\n");

    result = run({"check", folder.file("none.img")});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, "retrace image check: " + folder.file("none.img") + ": no such file\n");

    // Two links to each other are there, and lead nowhere: the system says why.
    std::filesystem::create_symlink("loop-b", folder.file("loop-a"));
    std::filesystem::create_symlink("loop-a", folder.file("loop-b"));
    result = run({"check", folder.file("loop-a")});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, "retrace image check: " + folder.file("loop-a") +
                              ": cannot be read (Too many levels of symbolic links)\n");
}

// The DOS program around an image: the build's RETRACE.EXE, the image in its place and
// nothing else changed; a bad image is one line and no program.
TEST_F(ImageCommand, ExeWrapsTheCheckedImageInTheDosProgram) {
    const std::string exe = folder.file("MINE.EXE");
    std::vector<uint8_t> image(embedded_image().begin(), embedded_image().end());
    image[layout::kSoundIrq] = 7;
    done(write_image_file(output, image));
    CommandResult result = run({"exe", output, "-o", exe});
    const std::span<const uint8_t> program = dos::built_program();
    if (program.empty()) {
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.err,
                  "retrace image exe: this build has no DOS program (it needs nasm, "
                  "gcc-multilib and g++-multilib)\n");
        return;
    }
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<uint8_t> written = testing::read_bytes(exe);
    ASSERT_EQ(written.size(), program.size());
    const auto at = static_cast<std::ptrdiff_t>(dos::kProgramImageOffset);
    const auto end = at + static_cast<std::ptrdiff_t>(image.size());
    EXPECT_TRUE(std::equal(written.begin() + at, written.begin() + end, image.begin()));
    EXPECT_TRUE(std::equal(written.begin(), written.begin() + at, program.begin()));
    EXPECT_TRUE(std::equal(written.begin() + end, written.end(), program.begin() + end));

    image[layout::kStarNextSpeed] = 9;
    done(write_image_file(output, image));
    std::filesystem::remove(exe);
    result = run({"exe", output, "-o", exe});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, "retrace image exe: " + output +
                              ": StarSpawnState.NextSpeed at 0144h is 9; allowed: 1 to 6\n");
    EXPECT_FALSE(std::filesystem::exists(exe));
}

TEST_F(ImageCommand, ShowDescribesTheImage) {
    done(write_image_file(output, embedded_image()));
    const CommandResult result = run({"show", output});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "EffectFlags (024Ah): BAh"));
    EXPECT_TRUE(contains(result.out, "ScrollText (1DA8h): \""));

    testing::AssetFolder assets;
    assets.write_text("font-charset.txt", "ABC");
    const CommandResult with_bad_charset =
        run({"show", output, "--assets", assets.path().string()});
    EXPECT_EQ(with_bad_charset.exit_code, 2);
    EXPECT_TRUE(
        starts_with(with_bad_charset.err,
                    "retrace image show: " + assets.file("font-charset.txt") + ": 3 characters"));

    // An image outside the data model is described up to its problem, and fails as check does.
    std::vector<uint8_t> broken(embedded_image().begin(), embedded_image().end());
    broken[layout::kStarNextSpeed] = 9;
    done(write_image_file(output, broken));
    const CommandResult of_broken = run({"show", output});
    EXPECT_EQ(of_broken.exit_code, 2);
    EXPECT_TRUE(contains(of_broken.out, "Problem: StarSpawnState.NextSpeed at 0144h is 9"))
        << of_broken.out;
}

TEST_F(ImageCommand, ShowcaseSwitchesOnWhatTheStoredConfigurationLeavesOff) {
    ASSERT_EQ(run({"build", "--showcase", "-o", output}).exit_code, 0);
    const std::vector<uint8_t> bytes = testing::read_bytes(output);
    // The stored flags are BAh, as the show test expects, so showcase adds bit 0 and leaves the
    // others alone.
    EXPECT_EQ(bytes[layout::kEffectFlags], 0xBB);
    EXPECT_EQ(bytes[layout::kExitOptions], 0x00);
    // Three entries of four bytes and the end mark make 14 bytes. The second word of the first
    // entry, 0xCD, 0x02, is 02CDh or 717. No count has its top bit set, so all three run upward.
    EXPECT_EQ(
        std::vector<uint8_t>(bytes.begin() + layout::kCycleTable,
                             bytes.begin() + layout::kCycleTable + 14),
        (std::vector<uint8_t>{93, 0, 0xCD, 0x02, 183, 0, 0x34, 0x02, 57, 0, 237, 0, 0xFF, 0xFF}));

    // The options given beside it still win.
    ASSERT_EQ(
        run({"build", "--showcase", "--exit-options", "3", "--cycle-table", "0:0", "-o", output})
            .exit_code,
        0);
    const std::vector<uint8_t> overridden = testing::read_bytes(output);
    EXPECT_EQ(overridden[layout::kEffectFlags], 0xBB);
    EXPECT_EQ(overridden[layout::kExitOptions], 0x03);
    // The mark right after the first entry shows that "0:0" replaced the three showcase entries
    // and was not added to them.
    EXPECT_EQ(read_word(overridden, layout::kCycleTable + 4), layout::kCycleEndMark);
}

TEST_F(ImageCommand, ExtractWritesTheAssetsThatBuildReadsBack) {
    ASSERT_EQ(run({"build", "--showcase", "-o", output}).exit_code, 0);
    const std::string assets = folder.file("assets");
    const CommandResult extracted = run({"extract", output, assets});
    ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
    EXPECT_EQ(extracted.out + extracted.err, "");
    // A new folder as mkdir makes one, under the umask.
    const mode_t mask = ::umask(022);
    const std::string shared = folder.file("shared");
    ASSERT_EQ(run({"extract", output, shared}).exit_code, 0);
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(shared).permissions(),
              std::filesystem::perms(0755) & std::filesystem::perms::all);

    const std::string rebuilt = folder.file("again.img");
    ASSERT_EQ(run({"build", "--assets", assets, "-o", rebuilt}).exit_code, 0);
    EXPECT_EQ(testing::read_bytes(rebuilt), testing::read_bytes(output));
}

TEST_F(ImageCommand, ExtractErrorsAreOneLineAndWriteNothing) {
    done(write_image_file(output, embedded_image()));
    const std::string taken = folder.file("taken");
    std::filesystem::create_directory(taken);
    testing::write_bytes(taken + "/notes.txt", {'x'});
    testing::write_bytes(folder.file("charset.txt"), {'A', 'B'});
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"extract", output, taken}, taken + ": not empty"},
        {{"extract", folder.file("none.img"), folder.file("a")},
         folder.file("none.img") + ": no such file"},
        {{"extract", output, folder.file("b"), "--charset", folder.file("charset.txt")},
         folder.file("charset.txt") + ": 2 characters"},
    };
    for (const auto& [arguments, message] : cases) {
        const CommandResult result = run(arguments);
        EXPECT_EQ(result.exit_code, 2) << message;
        EXPECT_TRUE(starts_with(result.err, "retrace image extract: " + message)) << result.err;
        EXPECT_EQ(line_count(result.err), 1u) << result.err;
    }
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"charset.txt", "intro.img", "taken"}));
    EXPECT_EQ(testing::TempFolder::names_in(taken), std::vector<std::string>{"notes.txt"});

    const CommandResult forced = run({"extract", output, taken, "--force"});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
}

// -o is written as every output is: through a link, into a device, never over an asset
// that the build reads.
TEST_F(ImageCommand, BuildWritesThroughLinksAndDevicesAndNotOverItsAssets) {
    std::filesystem::create_directory(folder.file("real"));
    std::filesystem::create_symlink("real/intro.img", folder.file("link.img"));
    ASSERT_EQ(run({"build", "-o", folder.file("link.img")}).exit_code, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.img")));
    EXPECT_EQ(testing::read_bytes(folder.file("real/intro.img")).size(), layout::kSize);

    EXPECT_EQ(run({"build", "-o", "/dev/null"}).exit_code, 0);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    testing::AssetFolder assets;
    const std::vector<uint8_t> intro_json = testing::read_bytes(assets.file("intro.json"));
    const CommandResult refused =
        run({"build", "--assets", assets.path().string(), "-o", assets.file("intro.json")});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_TRUE(starts_with(refused.err, "retrace image build: -o " + assets.file("intro.json") +
                                             " is also the asset " + assets.file("intro.json")));
    EXPECT_EQ(line_count(refused.err), 1u);
    EXPECT_EQ(testing::read_bytes(assets.file("intro.json")), intro_json);

    const CommandResult unwritable = run({"build", "-o", folder.file("none/intro.img")});
    EXPECT_EQ(unwritable.exit_code, 2);
    EXPECT_EQ(unwritable.err, "retrace image build: " + folder.file("none/intro.img") +
                                  ": cannot be written (No such file or directory)\n");

    // A write that fails is exit code 1, as a run's is; bad input is 2.
    const CommandResult full = run({"build", "-o", "/dev/full"});
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_EQ(full.err,
              "retrace image build: /dev/full: cannot be written (No space left on device)\n");
}

TEST_F(ImageCommand, HelpForEachSubcommand) {
    for (const char* command : {"build", "check", "show", "extract"}) {
        const CommandResult result = run({command, "--help"});
        EXPECT_EQ(result.exit_code, 0) << command;
        EXPECT_TRUE(contains(result.out, command)) << command;
    }
    EXPECT_TRUE(contains(run({"build", "--help"}).out, "--cycle-table"));
    EXPECT_TRUE(contains(run({"build", "--help"}).out, "--showcase"));
    EXPECT_TRUE(contains(run({"--help"}).out, "show"));
    EXPECT_TRUE(contains(run({"--help"}).out, "Exit codes: 0 done"));
}

}  // namespace
}  // namespace retrace::image
