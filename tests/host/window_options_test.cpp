#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/command_line/run_options_parser.h"

namespace retrace::host {
namespace {

struct Parsed {
    CommandLine result;
    std::string err;
};

Parsed parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "retrace");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out, err;
    Parsed parsed;
    parsed.result = parse_command_line(static_cast<int>(argv.size()), argv.data(), out, err);
    parsed.err = err.str();
    return parsed;
}

TEST(WindowOptions, Defaults) {
    const Parsed parsed = parse({});
    ASSERT_TRUE(parsed.result.options) << parsed.err;
    const RunOptions& options = *parsed.result.options;
    EXPECT_EQ(options.window.scaling, Scaling::sharp);
    EXPECT_FALSE(options.window.square_pixels);
    EXPECT_FALSE(options.window.integer_scale);
    EXPECT_FALSE(options.window.fullscreen);
    EXPECT_FALSE(options.window.pause_at);
    EXPECT_FALSE(options.refresh_from_monitor);
    // A window run has no time limit unless one is asked for.
    EXPECT_FALSE(options.max_seconds_given);
}

TEST(WindowOptions, AllGiven) {
    const Parsed parsed = parse({"--scaling", "nearest", "--square-pixels", "--integer-scale",
                                 "--fullscreen", "--pause-at", "pass:100", "--refresh", "host",
                                 "--max-seconds", "30", "--pacing-report"});
    ASSERT_TRUE(parsed.result.options) << parsed.err;
    const RunOptions& options = *parsed.result.options;
    EXPECT_EQ(options.window.scaling, Scaling::nearest);
    EXPECT_TRUE(options.window.square_pixels);
    EXPECT_TRUE(options.window.integer_scale);
    EXPECT_TRUE(options.window.fullscreen);
    EXPECT_EQ(options.window.pause_at, (DumpMoment{DumpMoment::Kind::pass, 100}));
    EXPECT_TRUE(options.window.pacing_report);
    EXPECT_TRUE(options.refresh_from_monitor);
    EXPECT_TRUE(options.max_seconds_given);

    const Parsed watched = parse({"--assets", "mine", "--watch"});
    ASSERT_TRUE(watched.result.options) << watched.err;
    EXPECT_EQ(watched.result.options->assets_dir, "mine");
    EXPECT_TRUE(watched.result.options->window.watch);

    const Parsed smooth =
        parse({"--scaling", "smooth", "--pause-at", "exit-hold", "--refresh", "60"});
    ASSERT_TRUE(smooth.result.options) << smooth.err;
    EXPECT_EQ(smooth.result.options->window.scaling, Scaling::smooth);
    EXPECT_EQ(smooth.result.options->window.pause_at, (DumpMoment{DumpMoment::Kind::exit_hold, 0}));
    EXPECT_FALSE(smooth.result.options->refresh_from_monitor);
    EXPECT_DOUBLE_EQ(smooth.result.options->refresh_hz, 60);

    // The moments told by refresh and time, as --dump-at takes them.
    EXPECT_EQ(parse({"--pause-at", "refresh:900"}).result.options->window.pause_at,
              (DumpMoment{DumpMoment::Kind::refresh, 0, 900}));
    EXPECT_EQ(parse({"--pause-at", "7.5"}).result.options->window.pause_at,
              (DumpMoment{DumpMoment::Kind::seconds, 0, 0, 7.5}));
}

struct UsageCase {
    std::vector<std::string> arguments;
    std::string named;  // what the message must name
};

class WindowUsageError : public testing::TestWithParam<UsageCase> {};

TEST_P(WindowUsageError, SaysWhatIsWrong) {
    const Parsed parsed = parse(GetParam().arguments);
    EXPECT_FALSE(parsed.result.options);
    EXPECT_EQ(parsed.result.exit_code, kExitUsage);
    EXPECT_NE(parsed.err.find(GetParam().named), std::string::npos) << parsed.err;
    EXPECT_NE(parsed.err.find("--help"), std::string::npos) << parsed.err;
}

// The window's options make no sense without it, and their values are checked.
INSTANTIATE_TEST_SUITE_P(
    Combinations, WindowUsageError,
    testing::Values(
        UsageCase{{"--headless", "--fullscreen"}, "--fullscreen"},
        UsageCase{{"--headless", "--scaling", "nearest"}, "--scaling"},
        UsageCase{{"--headless", "--square-pixels"}, "--square-pixels"},
        UsageCase{{"--headless", "--integer-scale"}, "--integer-scale"},
        UsageCase{{"--headless", "--pause-at", "exit"}, "--pause-at"},
        UsageCase{{"--headless", "--pacing-report"}, "--pacing-report"},
        UsageCase{{"--headless", "--refresh", "host"}, "--refresh host"},
        UsageCase{{"--headless", "--assets", "mine", "--watch"}, "--watch"},
        UsageCase{{"--watch"}, "--assets"},
        UsageCase{{"--assets", "mine", "--image", "mine.img"}, "--image"},
        UsageCase{{"--scaling", "blurry"}, "blurry"}, UsageCase{{"--scaling", "Sharp"}, "Sharp"},
        UsageCase{{"--pause-at", "pass:0"}, "pass:0"}, UsageCase{{"--pause-at", "later"}, "later"},
        UsageCase{{"--pause-at", "refresh:x"}, "refresh:x"},
        UsageCase{{"--refresh", "hosts"}, "hosts"}, UsageCase{{"--refresh", "0"}, "--refresh"}));

}  // namespace
}  // namespace retrace::host
