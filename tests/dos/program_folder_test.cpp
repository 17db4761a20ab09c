// The test build writes its record into the folder of its own path, which it finds in
// the environment block DOS gives it.
#include <gtest/gtest.h>

#include <string>

#include "dos/program_folder.h"
#include "pc/memory.h"
#include "tests/case_name.h"

namespace retrace {
namespace {

constexpr uint16_t kPsp = 0x1000;
constexpr uint16_t kEnvironment = 0x0F00;

struct Case {
    const char* name;
    std::string block;  // the environment block from its first byte
    const char* folder;
};

// Strings, the empty string that ends them, a count word, the program's path.
std::string environment(const std::string& strings, uint16_t count, const std::string& path) {
    std::string block = strings;
    block += '\0';
    block += static_cast<char>(count & 0xFF);
    block += static_cast<char>(count >> 8);
    block += path;
    block += '\0';
    return block;
}

class ProgramFolder : public ::testing::TestWithParam<Case> {};

TEST_P(ProgramFolder, IsThePathUpToItsLastBackslash) {
    pc::ConventionalMemory memory;
    memory.poke16(kPsp, 0x2C, kEnvironment);
    const std::string& block = GetParam().block;
    for (size_t i = 0; i < block.size(); ++i) {
        memory.poke8(kEnvironment, static_cast<uint16_t>(i), static_cast<uint8_t>(block[i]));
    }
    char folder[dos::kPathBytes];
    dos::program_folder(memory, kPsp, folder);
    EXPECT_STREQ(folder, GetParam().folder);
}

const std::string kStrings = std::string("COMSPEC=Z:\\COMMAND.COM") + '\0' + "PATH=Z:\\" + '\0';

INSTANTIATE_TEST_SUITE_P(
    Environments, ProgramFolder,
    ::testing::Values(Case{"in_a_folder", environment(kStrings, 1, "C:\\TEST\\RETRACET.EXE"),
                           "C:\\TEST\\"},
                      Case{"at_the_root", environment(kStrings, 1, "C:\\RETRACET.EXE"), "C:\\"},
                      Case{"on_a_drive_alone", environment(kStrings, 1, "C:RETRACET.EXE"), "C:"},
                      Case{"with_no_strings",
                           environment(std::string(1, '\0'), 1, "D:\\A\\B\\X.EXE"), "D:\\A\\B\\"},
                      // DOS before 3.0 gives no path: the current folder.
                      Case{"with_no_path", environment(kStrings, 0, "C:\\TEST\\RETRACET.EXE"), ""},
                      Case{"with_no_end_within_32_KiB", std::string(0x8001, 'A'), ""}),
    testing_support::CaseName());

}  // namespace
}  // namespace retrace
