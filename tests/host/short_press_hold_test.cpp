// A key tapped within one refresh, as a window or a page gets it, against the stored
// intro waiting for Space: held, the release lets the intro see the press.
#include "host/run/short_press_hold.h"

#include <sstream>

#include <gtest/gtest.h>

#include "host/run/run_lifecycle.h"
#include "host/run/run_watcher.h"
#include "image/embedded_image.h"
#include "pc/machine.h"

namespace retrace::host {
namespace {

constexpr pc::Time kPeriod = 1000;

TEST(ShortPressHold, HoldsAQuickReleaseAndQueuesAPressBehindIt) {
    ShortPressHold hold;
    EXPECT_EQ(hold.press(1, 100), 100u);
    EXPECT_EQ(hold.release(1, 100, kPeriod), 1350u) << "down a refresh and a quarter";
    EXPECT_EQ(hold.press(1, 200), 1350u) << "after the release still held";
    EXPECT_EQ(hold.release(1, 300, kPeriod), 2600u);
    // Another key, and a key held long, go as they come.
    EXPECT_EQ(hold.press(2, 300), 300u);
    EXPECT_EQ(hold.release(2, 5000, kPeriod), 5000u);
    EXPECT_EQ(hold.press(1, 9000), 9000u);
}

// Space goes down and up at one moment of the refresh once the intro waits for it.
class Tap final : public pc::Observer {
public:
    explicit Tap(bool held) : held_(held) {}
    void on_refresh(pc::Machine& machine, uint64_t) override {
        if (tapped_ || machine.now() < pc::from_seconds(7.5)) return;
        tapped_ = true;
        const pc::Time now = machine.now();
        machine.key_down(hold_.press(0, now), pc::kSpace);
        machine.key_up(held_ ? hold_.release(0, now, machine.refresh_period()) : now, pc::kSpace);
    }

private:
    bool held_;
    bool tapped_ = false;
    ShortPressHold hold_;
};

int play_with_tap(bool held) {
    pc::Machine machine(pc::MachineConfig{}, image::embedded_image());
    Tap tap(held);
    RunWatcher watcher;
    machine.add_observer(&tap);
    machine.add_observer(&watcher);
    std::ostringstream err;
    return play_intro(
        machine, watcher, 20.0, [] { return false; }, err);
}

TEST(ShortPressHold, ATapWithinARefreshReachesTheIntro) {
    EXPECT_EQ(play_with_tap(true), 0) << "the intro never saw the tap";
    // The emulated keyboard as it is: make and break in one refresh leave the break code
    // in port 60h, where the intro looks.
    EXPECT_EQ(play_with_tap(false), kExitTimeLimit);
}

}  // namespace
}  // namespace retrace::host
