#include "host/run/asset_watch.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/case_name.h"

namespace retrace::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class AssetWatchTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("retrace-asset-watch-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write("intro.json", "{}");
        write("scroll-text.txt", "HELLO");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
    }

    fs::path dir_;
    const AssetWatch::Clock::time_point start_ = AssetWatch::Clock::now();
};

TEST_F(AssetWatchTest, AChangeCountsOnceTheFilesHaveSettled) {
    AssetWatch watch(dir_.string());
    EXPECT_FALSE(watch.changed(start_ + 1s));
    write("scroll-text.txt", "HELLO AGAIN");
    EXPECT_FALSE(watch.changed(start_ + 2s));  // seen, not yet settled
    EXPECT_FALSE(watch.changed(start_ + 2s + 100ms));
    EXPECT_TRUE(watch.changed(start_ + 2s + 300ms));
    EXPECT_FALSE(watch.changed(start_ + 3s));  // said once
}

TEST_F(AssetWatchTest, AFileStillBeingWrittenWaits) {
    AssetWatch watch(dir_.string());
    for (int step = 1; step <= 5; ++step) {
        write("intro.json", std::string(static_cast<size_t>(step) * 10, ' '));
        EXPECT_FALSE(watch.changed(start_ + step * 150ms)) << step;
    }
    EXPECT_TRUE(watch.changed(start_ + 1s));
}

TEST_F(AssetWatchTest, LooksOnlyAFewTimesASecond) {
    AssetWatch watch(dir_.string());
    EXPECT_FALSE(watch.changed(start_ + 1s));
    write("intro.json", "{ }");
    EXPECT_FALSE(watch.changed(start_ + 1s + 50ms));   // not looked at: too soon
    EXPECT_FALSE(watch.changed(start_ + 1s + 300ms));  // first seen here
    EXPECT_TRUE(watch.changed(start_ + 1s + 600ms));
}

struct EditCase {
    const char* name;
    void (*edit)(const fs::path& dir);
    bool counts;
};

class AssetWatchEdits : public AssetWatchTest, public testing::WithParamInterface<EditCase> {};

TEST_P(AssetWatchEdits, CountOnlyForTheAssets) {
    AssetWatch watch(dir_.string());
    GetParam().edit(dir_);
    EXPECT_FALSE(watch.changed(start_ + 1s));
    EXPECT_EQ(watch.changed(start_ + 2s), GetParam().counts);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, AssetWatchEdits,
    testing::Values(
        EditCase{"asset_removed", [](const fs::path& dir) { fs::remove(dir / "intro.json"); },
                 true},
        EditCase{"asset_added",
                 [](const fs::path& dir) { std::ofstream(dir / "picture.png") << "png"; }, true},
        // An editor saves by writing a new file and renaming it over the old one.
        EditCase{"asset_replaced",
                 [](const fs::path& dir) {
                     std::ofstream(dir / "intro.json.new") << "{}";
                     fs::rename(dir / "intro.json.new", dir / "intro.json");
                 },
                 true},
        EditCase{"other_file",
                 [](const fs::path& dir) { std::ofstream(dir / ".intro.json.swp") << "x"; },
                 false}),
    testing_support::CaseName());

}  // namespace
}  // namespace retrace::host
