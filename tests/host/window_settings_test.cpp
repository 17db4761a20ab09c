// The window's settings file as `retrace` reads it: its defaults applied to a window run,
// the command line winning over each, none of it read for a headless run.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/command_line/run_options_parser.h"
#include "tests/scratch_folder.h"

namespace retrace::host {
namespace {

class WindowSettings : public testing::Test {
protected:
    void SetUp() override {
        folder_ = testing_support::scratch_folder(testing_support::current_test_label());
        std::filesystem::create_directories(folder_ / "retrace");
        std::ofstream(folder_ / "retrace" / "retrace.ini")
            << "; mine\n[window]\nscaling = smooth\nfullscreen = true\nrefresh = host\n"
               "integer-scale = yes\nsquare-pixels = true\n\n[record]\nfps = 60\n";
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(folder_);
    }

    static CommandLine parse(std::vector<std::string> args) {
        args.insert(args.begin(), "retrace");
        std::vector<const char*> argv;
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        std::ostringstream out, err;
        CommandLine line = parse_command_line(static_cast<int>(argv.size()), argv.data(), out, err);
        EXPECT_EQ(err.str(), "");
        return line;
    }

    std::filesystem::path folder_;
};

TEST_F(WindowSettings, AreTheWindowsDefaults) {
    const CommandLine line = parse({});
    ASSERT_TRUE(line.options);
    EXPECT_EQ(line.options->window.scaling, Scaling::smooth);
    EXPECT_TRUE(line.options->window.fullscreen);
    EXPECT_TRUE(line.options->window.integer_scale);
    EXPECT_TRUE(line.options->window.square_pixels);
    EXPECT_TRUE(line.options->refresh_from_monitor);
}

TEST_F(WindowSettings, GiveWayToTheCommandLine) {
    const CommandLine line = parse({"--scaling", "nearest", "--refresh", "60"});
    ASSERT_TRUE(line.options);
    EXPECT_EQ(line.options->window.scaling, Scaling::nearest);
    EXPECT_FALSE(line.options->refresh_from_monitor);
    EXPECT_DOUBLE_EQ(line.options->refresh_hz, 60);
    EXPECT_TRUE(line.options->window.fullscreen);
}

TEST_F(WindowSettings, AreNotReadForAHeadlessRunOrWithNoConfig) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--headless"}, std::vector<std::string>{"--no-config"}}) {
        const CommandLine line = parse(args);
        ASSERT_TRUE(line.options) << args[0];
        EXPECT_EQ(line.options->window.scaling, Scaling::sharp) << args[0];
        EXPECT_FALSE(line.options->window.fullscreen) << args[0];
        EXPECT_FALSE(line.options->refresh_from_monitor) << args[0];
    }
}

TEST_F(WindowSettings, ComeFromTheFileConfigNames) {
    const std::filesystem::path other = folder_ / "other.ini";
    std::ofstream(other) << "[window]\nscaling = nearest\n";
    const CommandLine line = parse({"--config", other.string()});
    ASSERT_TRUE(line.options);
    EXPECT_EQ(line.options->window.scaling, Scaling::nearest);
    EXPECT_FALSE(line.options->window.fullscreen);
}

}  // namespace
}  // namespace retrace::host
