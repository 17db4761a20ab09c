#include "host/trace/dumps.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/scratch_folder.h"

namespace retrace::host {
namespace {

class DumpFolderTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = testing_support::scratch_folder("dumps-" + testing_support::current_test_label());
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path root_;
};

// The check makes nothing: the folder is made for the first picture.
TEST_F(DumpFolderTest, AMissingFolderIsLeftForThePictures) {
    const std::filesystem::path dir = root_ / "a" / "b";
    EXPECT_FALSE(check_dump_folder(dir.string()));
    EXPECT_FALSE(std::filesystem::exists(root_ / "a"));
}

TEST_F(DumpFolderTest, AFileInTheWayIsAnErrorNamingTheFolder) {
    const std::filesystem::path file = root_ / "file";
    std::ofstream(file) << "x";
    for (const std::filesystem::path& dir : {file, file / "sub"}) {
        const std::optional<Refusal> refusal = check_dump_folder(dir.string());
        ASSERT_TRUE(refusal) << dir;
        EXPECT_NE(refusal->message.find(dir.string()), std::string::npos) << refusal->message;
    }
}

TEST(DumpMoments, OnlyExitMomentsShowTheTextScreen) {
    EXPECT_FALSE(shows_text_screen({{DumpMoment::Kind::pass, 1}, {DumpMoment::Kind::pass, 398}}));
    EXPECT_TRUE(shows_text_screen({{DumpMoment::Kind::pass, 1}, {DumpMoment::Kind::exit_hold, 0}}));
    EXPECT_TRUE(shows_text_screen({{DumpMoment::Kind::exit, 0}}));
}

}  // namespace
}  // namespace retrace::host
