#include <gtest/gtest.h>

#include <filesystem>

#include "image/embedded_image.h"
#include "image/image.h"
#include "tests/image/fixtures.h"
#include "tests/refusal_checks.h"

namespace retrace::image {
namespace {

using testing::contains;
using testing_support::done;
using testing_support::refusal_text;
using testing_support::value_of;

std::string read_error(const std::string& path) { return refusal_text(read_image_file(path)); }

TEST(ReadImageFile, GivesTheExactBytes) {
    testing::TempFolder folder;
    const auto stored = embedded_image();
    done(write_image_file(folder.file("intro.img"), stored));
    const std::vector<uint8_t> bytes = value_of(read_image_file(folder.file("intro.img")));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), stored.begin(), stored.end()));
}

TEST(ReadImageFile, RefusesFilesOfAnotherSizeInOneLine) {
    testing::TempFolder folder;
    const std::string small = folder.file("small.img");
    testing::write_bytes(small, std::vector<uint8_t>(1234));
    EXPECT_EQ(read_error(small), small + ": 1234 bytes; an intro image is exactly 108,944 bytes");

    const std::string large = folder.file("large.img");
    testing::write_bytes(large, std::vector<uint8_t>(108945));
    EXPECT_EQ(read_error(large), large + ": 108945 bytes; an intro image is exactly 108,944 bytes");

    const std::string empty = folder.file("empty.img");
    testing::write_bytes(empty, {});
    EXPECT_EQ(read_error(empty), empty + ": 0 bytes; an intro image is exactly 108,944 bytes");
}

TEST(ReadImageFile, NamesMissingFilesAndFolders) {
    testing::TempFolder folder;
    EXPECT_EQ(read_error(folder.file("none.img")), folder.file("none.img") + ": no such file");
    EXPECT_TRUE(contains(read_error(folder.path().string()), "a folder"));
}

TEST(WriteImageFile, LeavesNothingBehindWhenItFails) {
    testing::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "taken");
    EXPECT_TRUE(write_image_file(folder.file("taken"), embedded_image()));
    EXPECT_TRUE(write_image_file(folder.file("missing/intro.img"), embedded_image()));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"taken"});
}

TEST(WriteImageFile, ReplacesAnOlderFileWhole) {
    testing::TempFolder folder;
    testing::write_bytes(folder.file("intro.img"), std::vector<uint8_t>(10, 7));
    done(write_image_file(folder.file("intro.img"), embedded_image()));
    EXPECT_EQ(value_of(read_image_file(folder.file("intro.img"))).size(), 108944u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"intro.img"});
}

}  // namespace
}  // namespace retrace::image
