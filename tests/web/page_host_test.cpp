#include "host/web/page_host.h"
#include "host/web/page_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "image/embedded_image.h"
#include "pc/machine.h"
#include "tests/case_name.h"

namespace retrace::host::web {
namespace {

// A browser on a steady 60 Hz monitor: its animation frames come at the monitor's
// blanks, the first one at or after the time asked for, the one after that at the
// earliest, and the intro emulates in no time.
class IdealBrowser final : public PageSide {
public:
    double wall_seconds() override { return now; }
    void draw(const uint8_t*, int width, int height) override {
        ++draws;
        drawn = {width, height};
    }
    double next_frame(double due) override {
        ++frames;
        const auto earliest = static_cast<int64_t>(std::ceil((due - 0.001) * kHz));
        blank = std::max(blank + 1, earliest);
        if (stall_at && frames == *stall_at) blank += 6;  // the page was busy for 0.1 s
        now = static_cast<double>(blank) / kHz;
        frame_times.push_back(now);
        lateness.push_back(now - due);
        if (on_frame) on_frame();
        return now;
    }
    static constexpr double kHz = 60;
    void trace_line(std::string_view line) override { lines.emplace_back(line); }
    void paused(std::string_view moment) override { paused_at.emplace_back(moment); }
    void key_sent(std::string_view, bool down, double seconds) override {
        sent.push_back(down);
        sent_at.push_back(seconds);
    }
    void run_state(std::string_view state, uint64_t refresh) override {
        states.push_back(std::string(state) + "@" + std::to_string(refresh));
    }
    void mode_set(uint8_t mode) override { modes.push_back(mode); }

    double now = 0;
    int64_t blank = 0;
    int draws = 0;
    int frames = 0;
    std::vector<double> frame_times;
    std::vector<double> lateness;  // of each frame against the time asked for
    std::optional<int> stall_at;
    Size drawn;
    std::vector<std::string> lines;
    std::vector<std::string> paused_at;  // the moments paused at, as the page names them
    std::vector<bool> sent;
    std::vector<double> sent_at;  // emulated seconds
    std::vector<std::string> states;
    std::vector<int> modes;
    std::function<void()> on_frame;  // the page's turn at each frame
};

struct MomentCase {
    std::string_view text;
    std::optional<DumpMoment> expected;
};

TEST(PauseMoment, IsReadAsTheCommandLineNamesIt) {
    const MomentCase cases[] = {
        {"pass:1", DumpMoment{DumpMoment::Kind::pass, 1}},
        {"pass:398", DumpMoment{DumpMoment::Kind::pass, 398}},
        {"refresh:1", DumpMoment{DumpMoment::Kind::refresh, 0, 1}},
        {"refresh:70000", DumpMoment{DumpMoment::Kind::refresh, 0, 70000}},
        {"refresh:0", std::nullopt},
        {"refresh:x", std::nullopt},
        {"exit-hold", DumpMoment{DumpMoment::Kind::exit_hold, 0}},
        {"exit", DumpMoment{DumpMoment::Kind::exit, 0}},
        {"", std::nullopt},
        {"pass:", std::nullopt},
        {"pass:0", std::nullopt},
        {"pass:-1", std::nullopt},
        {"pass:12x", std::nullopt},
        {"pass:99999999999999999999999", std::nullopt},
        {"exit_hold", std::nullopt},
        {"PASS:1", std::nullopt},
    };
    for (const MomentCase& c : cases) {
        const std::optional<DumpMoment> moment = parse_pause_moment(c.text);
        ASSERT_EQ(moment.has_value(), c.expected.has_value()) << c.text;
        if (moment) {
            EXPECT_EQ(*moment, *c.expected) << c.text;
        }
    }
}

struct HoldsCase {
    std::string_view text;
    std::optional<size_t> count;  // holds read; nothing: refused
};

// As the page's share link writes them, and nothing else.
TEST(KeyHolds, AreReadAsTheShareLinkWritesThem) {
    const HoldsCase cases[] = {
        {"", 0},
        {"Space@5.834486593782971-5.863022840058748", 1},
        {"Digit1@0.5-0.55,Space@7-7.1", 2},
        {"Space@1e-3-2e-3", std::nullopt},
        {"Space@0.5", std::nullopt},
        {"Space@0.5-0.5", std::nullopt},
        {"Space@0.6-0.5", std::nullopt},
        {"Space@-1-2", std::nullopt},
        {"Space@0.5-x", std::nullopt},
        {"Space@inf-nan", std::nullopt},
        {"MediaPlayPause@0.5-0.6", std::nullopt},
        {"@0.5-0.6", std::nullopt},
        {"Space@0.5-0.6,", std::nullopt},
        {",Space@0.5-0.6", std::nullopt},
    };
    for (const HoldsCase& c : cases) {
        const std::optional<std::vector<KeyHold>> holds = parse_key_holds(c.text);
        ASSERT_EQ(holds.has_value(), c.count.has_value()) << c.text;
        if (holds) {
            EXPECT_EQ(holds->size(), *c.count) << c.text;
        }
    }
    const std::vector<KeyHold> two = *parse_key_holds("Digit1@0.5-0.55,Space@7-7.1");
    EXPECT_EQ(two[1].code, "Space");
    EXPECT_EQ(two[1].from_seconds, 7);
    EXPECT_EQ(two[1].to_seconds, 7.1);
}

class PageHostTest : public testing::Test {
protected:
    PageHost& host(const PageRunOptions& options) {
        host_.emplace(browser_, pc::TextFont{}, options);
        machine_.add_observer(&*host_);
        return *host_;
    }
    // Emulated time passes at the DOS prompt, refresh by refresh.
    void wait(double seconds) { machine_.bios_wait(static_cast<uint32_t>(seconds * 1e6)); }
    uint8_t port_60h() { return machine_.in(0x60); }

    IdealBrowser browser_;
    pc::Machine machine_{pc::MachineConfig{}, image::embedded_image()};
    std::optional<PageHost> host_;
};

// At 60 Hz against the text mode's 70.087, one refresh in seven is left out at even
// intervals: every blank of the monitor shows one refresh, none is missed or doubled,
// and emulated time keeps pace with the page's clock.
TEST_F(PageHostTest, LeavesOutOneRefreshInSevenOnASixtyHertzMonitor) {
    host({});
    wait(10);
    const uint64_t refreshes = machine_.refresh_count();
    EXPECT_NEAR(browser_.frames, 600, 2) << refreshes << " refreshes";
    EXPECT_GT(browser_.draws, 0);
    EXPECT_EQ(browser_.drawn, (Size{720, 400}));
    EXPECT_NEAR(browser_.now, 10, 0.05);
    int uneven = 0;
    for (size_t i = 1; i < browser_.frame_times.size(); ++i) {
        const double blanks = (browser_.frame_times[i] - browser_.frame_times[i - 1]) * 60;
        if (std::fabs(blanks - 1) > 1e-6) ++uneven;
    }
    EXPECT_EQ(uneven, 0);
    // From the second frame, when the page knows where the monitor's blanks fall.
    EXPECT_LT(*std::max_element(browser_.lateness.begin() + 1, browser_.lateness.end()),
              1 / 70.087);
    EXPECT_EQ(host_->reanchors(), 0u);
}

// A page that falls behind leaves out what it can no longer show and is back on time at
// the frame after.
TEST_F(PageHostTest, CatchesUpAfterFallingBehind) {
    browser_.stall_at = 100;
    host({});
    wait(4);
    EXPECT_GT(browser_.lateness[99], 0.09);
    for (size_t i = 100; i < browser_.lateness.size(); ++i)
        ASSERT_LT(browser_.lateness[i], 1 / 70.087) << "frame " << i;
    EXPECT_EQ(host_->reanchors(), 0u);
}

TEST_F(PageHostTest, ShowsEveryRefreshAtTheMonitorsOwnRate) {
    PageRunOptions options;
    options.monitor_hz = 0;
    host(options);
    wait(2);
    EXPECT_EQ(uint64_t(browser_.frames), machine_.refresh_count());
}

// A key reaches the PC at the refresh after it was typed; the browser's repeats do not
// (the keyboard has its own typematic); keys held when the focus goes come up; a code no
// PC key has, and the release of a key that never went down, send nothing.
TEST_F(PageHostTest, PassesKeysOnAndLetsHeldOnesUp) {
    PageHost& page = host({});
    wait(0.1);
    const uint8_t before = port_60h();
    page.key("MediaPlayPause", true);
    page.key("KeyA", false);
    wait(0.1);
    EXPECT_EQ(port_60h(), before);
    page.key("Space", true);
    page.key("Space", true);
    wait(0.1);
    EXPECT_EQ(port_60h(), 0x39);
    page.release_keys();
    wait(0.1);
    EXPECT_EQ(port_60h(), 0xB9);
    page.release_keys();
    page.key("Space", false);
    page.key("Enter", true);
    wait(0.1);
    EXPECT_EQ(port_60h(), 0x1C);
    EXPECT_EQ(browser_.sent, (std::vector<bool>{true, false, true}));
}

// Presses whose releases come before the next refresh (a double tap, a script, a
// remote desktop) still reach the PC as presses: each make stays in port 60h for more
// than a refresh before its break, and the second press follows the first release.
TEST_F(PageHostTest, HoldsShortPressesDownForARefresh) {
    PageHost& page = host({});
    wait(0.1);
    std::vector<uint8_t> seen;  // port 60h at each frame
    browser_.on_frame = [&] { seen.push_back(port_60h()); };
    for (const bool down : {true, false, true, false}) page.key("Space", down);
    wait(0.2);
    ASSERT_EQ(browser_.sent, (std::vector<bool>{true, false, true, false}));
    const double refresh = 1 / machine_.refresh_hz();
    EXPECT_GE(browser_.sent_at[1] - browser_.sent_at[0], refresh);
    EXPECT_GE(browser_.sent_at[2], browser_.sent_at[1]);
    EXPECT_GE(browser_.sent_at[3] - browser_.sent_at[2], refresh);
    // The port as the intro's poll finds it, frame by frame: the make for the two
    // presses' refreshes, then the break.
    EXPECT_GE(std::count(seen.begin(), seen.end(), 0x39), 2);
    EXPECT_EQ(seen.back(), 0xB9);
}

// The run's keys reach the PC at their own times, whatever their order in the link.
TEST_F(PageHostTest, PressesTheRunsKeysAtTheirTimes) {
    PageRunOptions options;
    options.keys = {{"KeyA", 0.30, 0.35}, {"Space", 0.20, 0.25}};
    PageHost& page = host(options);
    page.schedule_keys(machine_);
    wait(0.22);
    EXPECT_EQ(port_60h(), 0x39);
    wait(0.05);
    EXPECT_EQ(port_60h(), 0xB9);
    wait(0.05);
    EXPECT_EQ(port_60h(), 0x1E);
    wait(0.05);
    EXPECT_EQ(port_60h(), 0x9E);
    EXPECT_EQ(browser_.sent, (std::vector<bool>{true, false, true, false}));
    // Told in the order given, each at its own time.
    const double given[] = {0.30, 0.35, 0.20, 0.25};
    ASSERT_EQ(browser_.sent_at.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(browser_.sent_at[i], given[i], 1e-12) << i;
    // A key's time as the page wrote it comes back to its own tick, also where seconds
    // taken down to a tick would give the one before.
    pc::Time tick = pc::from_seconds(5.8);
    while (pc::from_seconds(pc::to_seconds(tick)) == tick) ++tick;
    const double typed = pc::to_seconds(tick);
    page.release_keys();
    PageRunOptions again;
    again.keys = {{"Space", typed, typed + 0.1}};
    IdealBrowser other;
    PageHost replay(other, pc::TextFont{}, again);
    replay.schedule_keys(machine_);
    EXPECT_EQ(other.sent_at.front(), typed);
}

// F9 pauses at the end of a refresh and the PC stands still however many frames pass;
// each F8 runs exactly one refresh more; F9 resumes at the pace, with no time to catch
// up. The PC takes no key meanwhile.
TEST_F(PageHostTest, PausesStepsAndResumes) {
    PageHost& page = host({});
    wait(0.5);
    std::vector<uint64_t> seen;  // the refresh count at each frame while paused
    int frame = 0;
    browser_.on_frame = [&] {
        if (browser_.states.empty() || !browser_.states.back().starts_with("paused")) return;
        seen.push_back(machine_.refresh_count());
        ++frame;
        if (frame == 1) page.key("Space", true);
        if (frame == 10 || frame == 20) page.host_key(Shortcut::step, true);
        if (frame == 30) page.host_key(Shortcut::pause, true);
    };
    // Pressed while refresh `before` is on the screen, F9 pauses at its end.
    const uint64_t before = machine_.refresh_count();
    page.host_key(Shortcut::pause, true);
    wait(1);
    ASSERT_EQ(seen.size(), 30u);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen.front() + (i >= 10) + (i >= 20)) << "frame " << i + 1;
    const auto at = [&](uint64_t steps) { return "@" + std::to_string(before + steps); };
    EXPECT_EQ(browser_.states, (std::vector<std::string>{"paused" + at(0), at(0), "paused" + at(1),
                                                         at(1), "paused" + at(2), at(2)}));
    EXPECT_TRUE(browser_.sent.empty());
    EXPECT_EQ(host_->reanchors(), 0u);
    EXPECT_LT(browser_.lateness.back(), 1 / 70.087);
}

struct PauseAtCase {
    const char* name;
    const char* at;
    uint64_t shown;  // the refresh on the page while paused
};

class PageHostPauseAt : public PageHostTest, public testing::WithParamInterface<PauseAtCase> {};

// The run pauses at the moment asked for, once, with the picture of that refresh: at a
// refresh's end, a pass's end, the exit hold or the exit, however often the run comes by.
TEST_P(PageHostPauseAt, PausesOnceAtTheMoment) {
    PageRunOptions options;
    options.pause_at = parse_pause_moment(GetParam().at);
    PageHost& page = host(options);
    std::vector<uint64_t> shown;  // while paused
    browser_.on_frame = [&] {
        if (browser_.states.empty() || !browser_.states.back().starts_with("paused")) return;
        shown.push_back(page.shown_refresh());
        page.host_key(Shortcut::pause, true);
    };
    const auto until = [&](uint64_t refresh) {
        while (machine_.refresh_count() < refresh) wait(0.01);
    };
    // Pass 1 ends at refresh 20 and pass 2 at 30, the exit hold begins at 40 and the run
    // exits at 50; the exit hold and the exit come by twice.
    for (const uint64_t end : {20, 30}) {
        until(end - 10);
        page.on_checkpoint(machine_, Checkpoint::pass_begin, 0);
        until(end);
        page.on_checkpoint(machine_, Checkpoint::pass_end, 0);
    }
    until(40);
    for (int twice = 0; twice < 2; ++twice) page.on_checkpoint(machine_, Checkpoint::exit_hold, 0);
    until(50);
    for (int twice = 0; twice < 2; ++twice)
        page.on_event(machine_, pc::MachineEvent{pc::MachineEvent::Kind::exit});
    EXPECT_EQ(browser_.paused_at, std::vector<std::string>{GetParam().at});
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Moments, PageHostPauseAt,
                         testing::Values(PauseAtCase{"refresh", "refresh:5", 5},
                                         PauseAtCase{"pass", "pass:2", 30},
                                         PauseAtCase{"exit_hold", "exit-hold", 40},
                                         PauseAtCase{"exit", "exit", 50}),
                         testing_support::CaseName());

// F7 held runs the PC unpaced: emulated time races ahead of the page's clock, the
// picture still shown now and then; let go, the run is at its pace again from there.
TEST_F(PageHostTest, RunsFastWhileF7IsHeld) {
    PageHost& page = host({});
    wait(0.5);
    page.host_key(Shortcut::fast, true);
    const double wall = browser_.now;
    const int frames = browser_.frames;
    wait(5);
    EXPECT_LT(browser_.now - wall, 0.1);
    EXPECT_LE(browser_.frames - frames, 6);
    page.host_key(Shortcut::fast, false);
    wait(1);
    EXPECT_NEAR(browser_.now - wall, 1, 0.1);
    EXPECT_EQ(host_->reanchors(), 0u);
    ASSERT_GE(browser_.states.size(), 2u);
    EXPECT_TRUE(browser_.states[0].starts_with("fast@"));
    EXPECT_TRUE(browser_.states[1].starts_with("@"));
}

// Only a page asked to keeps the trace.
TEST_F(PageHostTest, WritesTheTraceWhenAsked) {
    PageRunOptions options;
    options.trace = true;
    host(options);
    machine_.bios_set_video_mode(0x13);
    EXPECT_EQ(
        browser_.lines,
        (std::vector<std::string>{R"({"event":"video_mode","mode":19,"time":0.0,"refresh":0})"}));
}

// The video's recorder: a frame for every refresh, the unchanged ones too (the prompt's
// screen changes only with the cursor's blink), each at its refresh's end.
TEST(PageRecorder, HandsOnEveryRefreshAtItsEnd) {
    pc::Machine machine{pc::MachineConfig{}, image::embedded_image()};
    std::vector<double> ends;
    Size size;
    PageRecorder recorder(pc::TextFont{}, [&](const uint8_t* rgba, int width, int height,
                                              uint64_t refresh, double seconds) {
        EXPECT_EQ(refresh, ends.size());
        ends.push_back(seconds);
        size = {width, height};
        EXPECT_EQ(rgba[3], 0xFF);
    });
    machine.add_observer(&recorder);
    machine.bios_wait(1'000'000);
    EXPECT_EQ(ends.size(), machine.refresh_count());
    EXPECT_EQ(size, (Size{720, 400}));
    for (size_t i = 2; i < ends.size(); ++i)
        ASSERT_NEAR(ends[i] - ends[i - 1], 1 / 70.087, 1e-6) << "refresh " << i;
}

}  // namespace
}  // namespace retrace::host::web
