#include "host/command_line/run_options_parser.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/command_line/version_text.h"

namespace retrace::host {
namespace {

// A refused form needs only its text and false, as the numbers are compared for accepted ones
// alone. A press is told by pass or by seconds, and the other of the two is expected to stay 0.
struct PressCase {
    const char* text;
    bool valid;
    uint8_t make = 0;
    uint64_t pass = 0;
    double seconds = 0;
};

class KeyPressForms : public testing::TestWithParam<PressCase> {};

TEST_P(KeyPressForms, ParseOrRefuse) {
    const PressCase& c = GetParam();
    std::optional<KeyPress> press = parse_key_press(c.text);
    ASSERT_EQ(press.has_value(), c.valid) << c.text;
    // A form refused as expected has nothing more to compare, and reading an empty optional would
    // be undefined.
    if (!press) return;
    EXPECT_EQ(press->key.make, c.make);
    EXPECT_EQ(press->pass, c.pass);
    EXPECT_DOUBLE_EQ(press->seconds, c.seconds);
}

// Key names ignore case, and a time may begin with its decimal point. One million seconds is the
// last time accepted, 1000001 the first refused. Signs, exponents, inf and nan are refused
// although the usual number parsers take some or all of them. Passes are whole numbers from 1, and
// 99999999999 is refused even though the 64-bit field could hold it.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyPressForms,
    testing::Values(
        PressCase{"space@7.5", true, 0x39, 0, 7.5}, PressCase{"Space@0", true, 0x39, 0, 0},
        PressCase{"enter@.25", true, 0x1C, 0, 0.25}, PressCase{"a@12", true, 0x1E, 0, 12},
        PressCase{"space@pass:420", true, 0x39, 420, 0}, PressCase{"esc@pass:1", true, 0x01, 1, 0},
        PressCase{"space@1000000", true, 0x39, 0, 1'000'000}, PressCase{"space", false},
        PressCase{"@7.5", false}, PressCase{"space@", false}, PressCase{"spacebar@7", false},
        PressCase{"space@-1", false}, PressCase{"space@+1", false}, PressCase{"space@1e3", false},
        PressCase{"space@inf", false}, PressCase{"space@nan", false},
        PressCase{"space@7.5s", false}, PressCase{"space@ 7", false},
        PressCase{"space@1000001", false}, PressCase{"space@pass:0", false},
        PressCase{"space@pass:", false}, PressCase{"space@pass:-3", false},
        PressCase{"space@pass:4.5", false}, PressCase{"space@pass:99999999999", false},
        PressCase{"space@7@8", false}));

struct HoldCase {
    const char* text;
    bool valid;
    double down = 0, up = 0;
};

class KeyHoldForms : public testing::TestWithParam<HoldCase> {};

TEST_P(KeyHoldForms, ParseOrRefuse) {
    const HoldCase& c = GetParam();
    std::optional<KeyHold> hold = parse_key_hold(c.text);
    ASSERT_EQ(hold.has_value(), c.valid) << c.text;
    if (!hold) return;
    EXPECT_DOUBLE_EQ(hold->down_seconds, c.down);
    EXPECT_DOUBLE_EQ(hold->up_seconds, c.up);
}

// The release must come strictly after the press, so 2-2 is refused like 2-1. A hold takes times
// only: the pass form that a press allows is refused here. In 1--2 the second dash would make the
// end negative.
INSTANTIATE_TEST_SUITE_P(Table, KeyHoldForms,
                         testing::Values(HoldCase{"space@1-2.5", true, 1, 2.5},
                                         HoldCase{"a@0-0.1", true, 0, 0.1},
                                         HoldCase{"space@2-1", false}, HoldCase{"space@2-2", false},
                                         HoldCase{"space@1", false}, HoldCase{"space@1-", false},
                                         HoldCase{"space@-2", false}, HoldCase{"space@1--2", false},
                                         HoldCase{"space@1-2-3", false},
                                         HoldCase{"space@pass:1-2", false},
                                         HoldCase{"nokey@1-2", false}));

// The parser returns an optional that is compared directly with a moment, so an unexpected refusal
// fails the comparison instead of being dereferenced.
TEST(DumpMomentForms, ParseOrRefuse) {
    EXPECT_EQ(parse_dump_moment("pass:1"), (DumpMoment{DumpMoment::Kind::pass, 1}));
    EXPECT_EQ(parse_dump_moment("pass:398"), (DumpMoment{DumpMoment::Kind::pass, 398}));
    EXPECT_EQ(parse_dump_moment("exit-hold"), (DumpMoment{DumpMoment::Kind::exit_hold, 0}));
    EXPECT_EQ(parse_dump_moment("exit"), (DumpMoment{DumpMoment::Kind::exit, 0}));
    // Unlike key names, these words are matched by exact case, and a trailing space is enough to
    // refuse one. The form 7.5s appears in file names but is not read back, and times end at the
    // same million as those of a press.
    for (const char* bad :
         {"", "pass", "pass:", "pass:0", "pass:x", "Exit", "exit_hold", "pass:1 ",
          "refresh:", "refresh:-1", "refresh:1.5", "refresh:x", "7.5s", "-1", "1e3", "1000001"}) {
        EXPECT_FALSE(parse_dump_moment(bad)) << "'" << bad << "'";
    }
    // File names carry a dash where the option has a colon.
    EXPECT_EQ(moment_file_stem({DumpMoment::Kind::pass, 64}), "pass-64");
    EXPECT_EQ(moment_file_stem({DumpMoment::Kind::exit_hold, 0}), "exit-hold");
}

// Moments told by refresh and by emulated time: what they read as, their names, and the
// refresh whose end is theirs.
TEST(DumpMomentForms, RefreshesAndTimes) {
    struct Case {
        const char* text;
        DumpMoment moment;
        const char* label;
        const char* stem;
    };
    // The moment's values stand in the order pass, refresh, seconds, and those its kind does not
    // use stay 0. They take part in the comparison, so the parser must leave them at 0 too.
    const Case cases[] = {
        {"refresh:0", {DumpMoment::Kind::refresh, 0, 0}, "refresh:0", "refresh-0"},
        {"refresh:900", {DumpMoment::Kind::refresh, 0, 900}, "refresh:900", "refresh-900"},
        {"7.5", {DumpMoment::Kind::seconds, 0, 0, 7.5}, "7.5", "time-7.5s"},
        {"0.25", {DumpMoment::Kind::seconds, 0, 0, 0.25}, "0.25", "time-0.25s"},
        {"12", {DumpMoment::Kind::seconds, 0, 0, 12}, "12", "time-12s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_dump_moment(c.text), c.moment) << c.text;
        // The label gives back the text that was parsed, without added digits: 12 stays 12 and
        // does not become 12.0.
        EXPECT_EQ(moment_label(c.moment), c.label);
        EXPECT_EQ(moment_file_stem(c.moment), c.stem);
    }
    // A refresh moment goes by number alone: 899 does not match even at 20 seconds. A time moment
    // goes by the end of the refresh, so 7.49 is too early for 7.5 and 7.5 itself is enough. A
    // pass moment is not ended by a refresh, even when the numbers agree.
    const DumpMoment refresh{DumpMoment::Kind::refresh, 0, 900};
    EXPECT_TRUE(moment_ends_with_refresh(refresh, 900, 12.0));
    EXPECT_FALSE(moment_ends_with_refresh(refresh, 899, 20.0));
    const DumpMoment time{DumpMoment::Kind::seconds, 0, 0, 7.5};
    EXPECT_FALSE(moment_ends_with_refresh(time, 525, 7.49));
    EXPECT_TRUE(moment_ends_with_refresh(time, 526, 7.5));
    EXPECT_FALSE(moment_ends_with_refresh({DumpMoment::Kind::pass, 526}, 526, 7.5));
}

// Runs the parser over a command line given without the program name.
struct Parsed {
    CommandLine result;
    std::string out, err;
};

// Takes args by value because it adds to them and then hands out pointers into them; the copy
// lives until the parser has returned.
Parsed parse(std::vector<std::string> args) {
    // The program name has to go in before the pointers are collected, since inserting moves the
    // strings and would leave earlier pointers dangling.
    args.insert(args.begin(), "retrace");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::ostringstream out, err;
    // The streams are read only after the parser has run, so both strings start empty here and are
    // filled below.
    Parsed parsed{parse_command_line(static_cast<int>(argv.size()), argv.data(), out, err), {}, {}};
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

struct UsageErrorCase {
    std::vector<std::string> args;
    const char* named;  // what the message must mention
};

class CommandLineUsageErrors : public testing::TestWithParam<UsageErrorCase> {};

// All usage errors share one outcome: no options, exit code 2, a message that names the culprit
// and points to the help, and nothing on the normal output, where a script might take it for a
// result.
TEST_P(CommandLineUsageErrors, ExitTwoWithAPointerToHelp) {
    const Parsed parsed = parse(GetParam().args);
    EXPECT_FALSE(parsed.result.options);
    EXPECT_EQ(parsed.result.exit_code, 2);
    EXPECT_NE(parsed.err.find(GetParam().named), std::string::npos) << parsed.err;
    EXPECT_NE(parsed.err.find("Run 'retrace --help' for usage."), std::string::npos) << parsed.err;
    EXPECT_TRUE(parsed.out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineUsageErrors,
    testing::Values(
        UsageErrorCase{{"--headless", "--frobnicate"}, "--frobnicate"},
        UsageErrorCase{{"--headless", "stray"}, "stray"},
        UsageErrorCase{{"--headless", "--press", "space@soon"}, "space@soon"},
        UsageErrorCase{{"--headless", "--press", "space@1,bogus@2"},
                       "'bogus' is not a key name (retrace --help lists them)"},
        UsageErrorCase{{"--headless", "--hold", "foo@1-2"}, "'foo' is not a key name"},
        UsageErrorCase{{"foo"},
                       "foo is neither an option nor a command (the commands: image, record, "
                       "storyboard, timeline)"},
        UsageErrorCase{{"--headless", "--hold", "space@3-1"}, "space@3-1"},
        UsageErrorCase{{"--headless", "--dump", "d", "--dump-at", "pass:1,later"}, "later"},
        UsageErrorCase{{"--headless", "--dump-at", "exit"}, "--dump"},
        UsageErrorCase{{"--headless", "--refresh", "0"}, "--refresh"},
        UsageErrorCase{{"--headless", "--refresh", "-60"}, "--refresh"},
        UsageErrorCase{{"--headless", "--refresh", "fast"}, "--refresh"},
        UsageErrorCase{{"--headless", "--refresh", "nan"}, "--refresh"},
        UsageErrorCase{{"--headless", "--max-seconds", "0"}, "--max-seconds"},
        UsageErrorCase{{"--headless", "--max-seconds", "1e300"}, "--max-seconds"},
        UsageErrorCase{{"--headless", "--max-seconds"}, "--max-seconds"},
        UsageErrorCase{{"--headless", "--trace"}, "--trace"},
        UsageErrorCase{{"--headless", "--press", "space@pass:0"},
                       "'space@pass:0': passes count from 1"},
        UsageErrorCase{{"--headless", "--dump", "d", "--dump-at", "pass:0"}, "passes count from 1"},
        UsageErrorCase{{"--headless", "--dump", "d", "--dump-at", "refresh:x"}, "refresh:x"},
        UsageErrorCase{{"--headless", "--dump-every", "10"}, "--dump"},
        UsageErrorCase{{"--headless", "--dump", "d", "--dump-every", "0"}, "--dump-every"},
        UsageErrorCase{{"--headless", "--dump", "d", "--dump-every", "x"}, "--dump-every"}));

TEST(CommandLine, ReadsEveryOption) {
    // Repeated options add to one another: two presses from the first --press and one from the
    // second make three, in the order given. The two --dump-at lists hold four moments with pass:5
    // twice, which leaves three, each at its first place.
    const Parsed parsed =
        parse({"--headless", "--image",          "i.img",     "--press",   "space@7.5,enter@pass:3",
               "--press",    "ESC@pass:2",       "--hold",    "a@1-2",     "--trace",
               "t.jsonl",    "--dump",           "pictures",  "--dump-at", "pass:5,exit",
               "--dump-at",  "pass:5,exit-hold", "--refresh", "60",        "--max-seconds",
               "12.5",       "--font",           "f.psf",     "--sound",   "--dump-every",
               "70"});
    // Stops here with the parser's own message if the line was refused, before the optional is
    // dereferenced.
    ASSERT_TRUE(parsed.result.options) << parsed.err;
    const RunOptions& options = *parsed.result.options;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.image_path, "i.img");
    ASSERT_EQ(options.presses.size(), 3u);
    EXPECT_DOUBLE_EQ(options.presses[0].seconds, 7.5);
    EXPECT_EQ(options.presses[1].pass, 3u);
    EXPECT_EQ(options.presses[1].key.make, 0x1C);
    EXPECT_EQ(options.presses[2].pass, 2u);
    ASSERT_EQ(options.holds.size(), 1u);
    EXPECT_EQ(options.trace_path, "t.jsonl");
    EXPECT_EQ(options.dump_dir, "pictures");
    // Repeated moments are dumped once.
    EXPECT_EQ(options.dump_moments, (std::vector<DumpMoment>{{DumpMoment::Kind::pass, 5},
                                                             {DumpMoment::Kind::exit, 0},
                                                             {DumpMoment::Kind::exit_hold, 0}}));
    EXPECT_DOUBLE_EQ(options.refresh_hz, 60);
    EXPECT_DOUBLE_EQ(options.max_seconds, 12.5);
    EXPECT_EQ(options.font_path, "f.psf");
    // Tells a font named on the command line from the default path, which font_path holds when the
    // option is absent.
    EXPECT_TRUE(options.font_given);
    EXPECT_TRUE(options.sound);
    // Stands beside the moments checked above: giving --dump-at and --dump-every together keeps
    // both.
    EXPECT_EQ(options.dump_every, 70u);
}

TEST(CommandLine, Defaults) {
    const Parsed plain = parse({});
    ASSERT_TRUE(plain.result.options);
    EXPECT_FALSE(plain.result.options->headless);
    EXPECT_FALSE(plain.result.options->image_path);
    EXPECT_FALSE(plain.result.options->trace_path);
    EXPECT_FALSE(plain.result.options->dump_dir);
    EXPECT_TRUE(plain.result.options->dump_moments.empty());
    // Zero here means that no rate was given; as an argument to --refresh it is refused.
    EXPECT_EQ(plain.result.options->refresh_hz, 0);
    EXPECT_EQ(plain.result.options->max_seconds, 600);
    EXPECT_EQ(plain.result.options->font_path, RETRACE_DEFAULT_FONT);
    EXPECT_FALSE(plain.result.options->font_given);
    EXPECT_FALSE(plain.result.options->sound);
    EXPECT_EQ(plain.result.options->dump_every, 0u);

    // A directory without any moments brings six default ones, from the first pass to the exit.
    // The size is asserted first because front() and back() need a list that is not empty.
    const Parsed dump = parse({"--headless", "--dump", "d"});
    ASSERT_TRUE(dump.result.options);
    ASSERT_EQ(dump.result.options->dump_moments.size(), 6u);
    EXPECT_EQ(dump.result.options->dump_moments.front(), (DumpMoment{DumpMoment::Kind::pass, 1}));
    EXPECT_EQ(dump.result.options->dump_moments.back(), (DumpMoment{DumpMoment::Kind::exit, 0}));

    // Every Nth refresh alone takes no default moments besides.
    const Parsed every = parse({"--headless", "--dump", "d", "--dump-every", "100"});
    ASSERT_TRUE(every.result.options);
    EXPECT_TRUE(every.result.options->dump_moments.empty());
}

TEST(CommandLine, HelpAndVersionExitZeroOnOut) {
    const Parsed help = parse({"--help"});
    EXPECT_FALSE(help.result.options);
    EXPECT_EQ(help.result.exit_code, 0);
    EXPECT_NE(help.out.find("--press"), std::string::npos);
    EXPECT_NE(help.out.find("pagedown"), std::string::npos);
    // How options combine is the parser's to say, not the help's; every image command named.
    EXPECT_EQ(help.out.find("Excludes"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("Needs"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("retrace image build|check|show|extract|exe"), std::string::npos);
    EXPECT_NE(help.out.find("Exit codes: 0 done"), std::string::npos);
    EXPECT_NE(help.out.find("1 an output could not be written whole"), std::string::npos);

    const Parsed version = parse({"--version"});
    EXPECT_FALSE(version.result.options);
    EXPECT_EQ(version.result.exit_code, 0);
    EXPECT_EQ(version.out.rfind("retrace ", 0), 0u);
    // Alone it is answered before the options are built, in the very words of the flag.
    const Parsed flag = parse({"--headless", "--version"});
    EXPECT_EQ(flag.result.exit_code, 0);
    EXPECT_EQ(version.out, flag.out);
    EXPECT_EQ(version.out, version_text() + "\n");
    EXPECT_TRUE(version.err.empty());
}

}  // namespace
}  // namespace retrace::host
