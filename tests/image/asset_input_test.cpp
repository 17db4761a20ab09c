// What the asset build takes in: intro.json's numbers and keys as they are written, and
// every asset file bounded in size before it is read. Each refusal is one line, exit 2.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_line/image_commands.h"
#include "tests/case_name.h"
#include "tests/image/fixtures.h"

namespace retrace::image {
namespace {

using testing::AssetFolder;

struct CommandResult {
    int exit_code;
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
    return {exit_code, err.str()};
}

// Builds from the folder, which must be refused with exactly this line and no image.
void expect_refused(const AssetFolder& folder, const std::string& line) {
    const std::string output = folder.file("out.img");
    const CommandResult result = run({"build", "--assets", folder.path().string(), "-o", output});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, "retrace image build: " + line + "\n");
    EXPECT_FALSE(std::filesystem::exists(output));
}

// intro.json as data/ has it with one piece of its text replaced: nlohmann's writer cannot
// write a negative zero, a number past a double or a key twice, so the text is edited.
struct IntroCase {
    const char* name;
    const char* replaced;
    const char* by;
    const char* line;  // after "PATH: "
};

void PrintTo(const IntroCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* kByte =
    "; allowed: a number from 0 to 255, written as a whole JSON number in digits or as a "
    "string in decimal or 0x-hex";

class IntroJson : public ::testing::TestWithParam<IntroCase> {};

TEST_P(IntroJson, IsRefusedInOneLineThatSaysWhy) {
    AssetFolder folder;
    std::string text = folder.read_text("intro.json");
    const size_t at = text.find(GetParam().replaced);
    ASSERT_NE(at, std::string::npos) << GetParam().replaced;
    text.replace(at, std::string_view(GetParam().replaced).size(), GetParam().by);
    folder.write_text("intro.json", text);
    expect_refused(folder, folder.file("intro.json") + ": " + GetParam().line);
}

const std::string kTooLarge = std::string("sound_irq is 1e400, too large for a number") + kByte;
const std::string kFraction = std::string("sound_irq is 1.5, not a whole number") + kByte;
const std::string kNegativeZero = std::string("sound_irq is -0, a negative zero") + kByte;
const std::string kNegativeZeroFraction = std::string("sound_irq is -0.0, a negative zero") + kByte;
const std::string kUnderflow = std::string("sound_irq is 1e-446, not a whole number") + kByte;
const std::string kNearlyWhole =
    std::string("sound_irq is 1.0000000000000000000001, not a whole number") + kByte;
const std::string kExponent =
    std::string("sound_irq is 2e0, written with a fraction or an exponent") + kByte;
const std::string kPast64Bits = std::string("sound_irq is 18446744073709551616") + kByte;
const std::string kArray = std::string("sound_irq is an array") + kByte;
const std::string kLongValue = "\"sound_irq\": \"" + std::string(30 * 2, 'x') + "\"";
const std::string kLongValueCut = "sound_irq is \"" + std::string(39, 'x') + "..." + kByte;
const std::string kLongAccents = [] {
    std::string text = "\"sound_irq\": \"";
    for (int i = 0; i < 30; ++i) text += "é";
    return text + "\"";
}();
const std::string kLongAccentsCut = [] {
    std::string text = "sound_irq is \"";  // cut at 40 bytes, before a character's second byte
    for (int i = 0; i < 19; ++i) text += "é";
    return text + "..." + kByte;
}();
const std::string kRowTooLarge =
    std::string("star_rows[1] is 1e999, too large for a number") + kByte;

const IntroCase kIntroCases[] = {
    {"NumberTooLargeForADouble", "\"sound_irq\": 0", "\"sound_irq\": 1e400", kTooLarge.c_str()},
    {"ArrayNumberTooLargeForADouble", "[29,158", "[29,1e999", kRowTooLarge.c_str()},
    {"NumberTooLargeUnderAnUnknownKey", "\"sound_irq\": 0", "\"extra\": 1e400, \"sound_irq\": 0",
     "extra is 1e400, too large for a number"},
    {"Fraction", "\"sound_irq\": 0", "\"sound_irq\": 1.5", kFraction.c_str()},
    {"FractionADoubleRoundsToWhole", "\"sound_irq\": 0", "\"sound_irq\": 1.0000000000000000000001",
     kNearlyWhole.c_str()},
    {"NegativeZero", "\"sound_irq\": 0", "\"sound_irq\": -0", kNegativeZero.c_str()},
    {"NegativeZeroWithAFraction", "\"sound_irq\": 0", "\"sound_irq\": -0.0",
     kNegativeZeroFraction.c_str()},
    {"Underflow", "\"sound_irq\": 0", "\"sound_irq\": 1e-446", kUnderflow.c_str()},
    {"WholeNumberWithAnExponent", "\"sound_irq\": 0", "\"sound_irq\": 2e0", kExponent.c_str()},
    {"PastSixtyFourBits", "\"sound_irq\": 0", "\"sound_irq\": 18446744073709551616",
     kPast64Bits.c_str()},
    {"StartColourFraction", "[30,0,0]", "[30,0.5,0]",
     "start_colour[1] is 0.5, not a whole number; allowed: a number from 0 to 63, written as a "
     "whole JSON number in digits or as a string in decimal or 0x-hex"},
    {"CycleEntryNegativeZero", "\"entry_offset\":0", "\"entry_offset\":-0",
     "cycle_table[0].entry_offset is -0, a negative zero; allowed: a number from 0 to 65535, "
     "written as a whole JSON number in digits or as a string in decimal or 0x-hex"},
    {"DuplicateKey", "\"sound_irq\": 0", "\"sound_irq\": 0, \"sound_irq\": 7",
     "duplicate key \"sound_irq\"; each key may be given once"},
    {"DuplicateKeyInACycleEntry", "\"byte_count\":0", "\"byte_count\":0,\"byte_count\":9",
     "duplicate key \"byte_count\" in cycle_table[0]; each key may be given once"},
    {"UnknownKeyWithALineEnd", "\"sound_irq\": 0", "\"sound_irq\": 0, \"a\\nb\": 1",
     "unknown key \"a\\nb\""},
    {"LongValueIsCut", "\"sound_irq\": 0", kLongValue.c_str(), kLongValueCut.c_str()},
    {"LongValueIsCutBetweenCharacters", "\"sound_irq\": 0", kLongAccents.c_str(),
     kLongAccentsCut.c_str()},
    {"NumberFieldHoldingAnArray", "\"sound_irq\": 0", "\"sound_irq\": [[[0]]]", kArray.c_str()},
};

INSTANTIATE_TEST_SUITE_P(Numbers, IntroJson, ::testing::ValuesIn(kIntroCases),
                         testing_support::CaseName());

// Each asset file and the most it may hold.
struct SizedAsset {
    const char* name;
    const char* file;
    size_t limit;
    const char* kind;
};

void PrintTo(const SizedAsset& c, std::ostream* out) { *out << c.name; }

const SizedAsset kSizedAssets[] = {
    {"IntroJson", "intro.json", 64 << 10, "an intro.json file"},
    {"SoundMenu", "sound-menu.txt", 16 << 10, "a sound menu file"},
    {"Picture", "picture.png", 1 << 20, "an asset PNG file"},
    {"ExitScreen", "exit-screen.txt", 64 << 10, "an exit screen file"},
    {"FontCharset", "font-charset.txt", 4 << 10, "a charset file"},
    {"ScrollText", "scroll-text.txt", 16 << 10, "a scroller text file"},
    {"Font", "font.png", 1 << 20, "an asset PNG file"},
};

std::string grouped(size_t value) {
    std::string digits = std::to_string(value);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string limit_text(const SizedAsset& asset) {
    return std::string(asset.kind) + " is at most " + grouped(asset.limit) + " bytes";
}

class AssetSize : public ::testing::TestWithParam<SizedAsset> {};

TEST_P(AssetSize, OneByteOverTheLimitIsRefusedBeforeReading) {
    AssetFolder folder;
    const std::string path = folder.file(GetParam().file);
    folder.write_text(GetParam().file, std::string(GetParam().limit + 1, ' '));
    expect_refused(folder, path + ": " + std::to_string(GetParam().limit + 1) + " bytes; " +
                               limit_text(GetParam()));
}

TEST_P(AssetSize, AHugeFileIsRefusedWithoutFillingMemory) {
    AssetFolder folder;
    const std::string path = folder.file(GetParam().file);
    std::filesystem::resize_file(path, 3'000'000'000);  // sparse: takes no disk space
    expect_refused(folder, path + ": 3000000000 bytes; " + limit_text(GetParam()));
}

TEST_P(AssetSize, ALinkToAnEndlessDeviceIsRefused) {
    AssetFolder folder;
    const std::string path = folder.file(GetParam().file);
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/zero", path);
    expect_refused(folder, path + ": more than " + grouped(GetParam().limit) + " bytes; " +
                               limit_text(GetParam()));
}

TEST_P(AssetSize, AFolderInItsPlaceIsRefused) {
    AssetFolder folder;
    const std::string path = folder.file(GetParam().file);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    expect_refused(folder, path + ": a folder, not a file");
}

INSTANTIATE_TEST_SUITE_P(EveryAsset, AssetSize, ::testing::ValuesIn(kSizedAssets),
                         testing_support::CaseName());

TEST(AssetInput, APipeIsReadLikeAFile) {
    AssetFolder folder;
    const std::string path = folder.file("sound-menu.txt");
    const std::string menu = folder.read_text("sound-menu.txt");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], menu.data(), menu.size()), static_cast<ssize_t>(menu.size()));
    ::close(ends[1]);
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(ends[0]), path);
    const std::string output = folder.file("out.img");
    const CommandResult result = run({"build", "--assets", folder.path().string(), "-o", output});
    ::close(ends[0]);
    EXPECT_EQ(result.exit_code, 0) << result.err;
}

// libpng allocates what a chunk's length claims before reading it: this 44-byte file,
// found by fuzzing, claims a text chunk of 2 GB.
TEST(AssetInput, APngChunkLongerThanTheFileIsRefusedBeforeLibpngAllocatesIt) {
    AssetFolder folder;
    folder.write_bytes("picture.png",
                       testing::read_bytes(std::string(RETRACE_FUZZ_DIR) +
                                           "/indexed_png/findings/chunk-longer-than-the-file.png"));
    expect_refused(folder, folder.file("picture.png") +
                               ": damaged PNG (tEXt chunk of 2027552768 bytes, more than the "
                               "file holds)");
}

// A pipe is read as its writer writes it; one with no writer is empty, not a wait.
TEST(AssetInput, TheImageOfAPipeNobodyWritesIsEmpty) {
    AssetFolder folder;
    const std::string path = folder.file("image.fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const CommandResult result = run({"check", path});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, "retrace image check: " + path +
                              ": 0 bytes; an intro image is exactly 108,944 bytes\n");
}

TEST(AssetInput, TheImageOfAnEndlessDeviceIsRefused) {
    const CommandResult result = run({"check", "/dev/zero"});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err,
              "retrace image check: /dev/zero: more than 108,944 bytes; an intro image is exactly "
              "108,944 bytes\n");
}

}  // namespace
}  // namespace retrace::image
