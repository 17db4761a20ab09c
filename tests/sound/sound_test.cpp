// The sound menu and the driver calls: the menu's keys, the order and registers of every
// call on a scripted PC, and whole runs on the emulated PC with a recording driver, with
// sound chosen, refused, and not offered at all.
#include <gtest/gtest.h>

#include <algorithm>

#include "image/embedded_image.h"
#include "model/flags.h"
#include "model/image_layout.h"
#include "model/segments.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "runner/intro.h"
#include "scripted_pc.h"
#include "sound/sound.h"
#include "tests/case_name.h"

namespace retrace::sound_testing {
namespace {

using layout::kSoundIrq;

struct MenuCase {
    const char* name;
    std::vector<uint8_t> typed;  // what DOS function 07h delivers, one call each
    uint8_t sound_irq;
};

class Menu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(Menu, PrintsOnceAndTakesTheFirstMenuKey) {
    ScriptedPc pc;
    pc.poke8(kImageSegment, kSoundIrq, 0x01);
    pc.keys.assign(GetParam().typed.begin(), GetParam().typed.end());
    retrace::sound_menu(pc, {.image = kImageSegment});
    EXPECT_EQ(pc.peek8(kImageSegment, kSoundIrq), GetParam().sound_irq);
    std::vector<std::string> expected = {"print 2000:0042"};
    expected.insert(expected.end(), GetParam().typed.size(), "key");
    EXPECT_EQ(pc.log, expected);  // no echo, no reprint
}

INSTANTIATE_TEST_SUITE_P(
    Sound, Menu,
    ::testing::Values(MenuCase{"one_is_irq_7", {'1'}, 7}, MenuCase{"two_is_irq_5", {'2'}, 5},
                      MenuCase{"three_is_irq_2", {'3'}, 2}, MenuCase{"four_is_no_sound", {'4'}, 0},
                      MenuCase{"other_characters_and_ctrl_c_change_nothing",
                               {'0', '5', 'a', 0x03, 0x0D, 0x1B, '2'},
                               5},
                      // A key without a character: 00h, then its scan code, each looked up alone.
                      MenuCase{"scan_code_of_f1_is_ignored", {0x00, 0x3B, '3'}, 2},
                      MenuCase{"scan_code_31h_of_alt_n_selects", {0x00, 0x31}, 7},
                      MenuCase{"scan_code_34h_of_alt_dot_selects", {0x00, 0x34}, 0}),
    testing_support::CaseName());

TEST(Sound, NothingAtAllWhileSoundIrqIsZero) {
    ScriptedPc pc;
    const Segments segments{.image = kImageSegment, .sound_driver = kImageSegment - 0x102};
    retrace::sound_menu(pc, segments);
    retrace::sound_start(pc, segments);
    retrace::sound_poll(pc, segments);
    retrace::sound_stop(pc, segments);
    EXPECT_TRUE(pc.log.empty());
    EXPECT_EQ(pc.peek16(segments.sound_driver, 0x000C), 0);
}

TEST(Sound, CallsTheDriverInOrderWithTheTimerBetweenFunctionsFiveAndThree) {
    ScriptedPc pc;
    pc.poke8(kImageSegment, kSoundIrq, 5);
    pc.latched_count = 65'536 - 2 * 17'045;
    const Segments segments{.image = kImageSegment,
                            .sound_driver = kImageSegment - 0x102,
                            .sound_driver_argument = kImageSegment - 1};
    const std::string entry = "call 1EFE:000F";
    retrace::sound_start(pc, segments);
    EXPECT_EQ(pc.peek16(0x1EFE, 0x000C), 0x1F09);  // the driver's segment + 0Bh
    retrace::sound_poll(pc, segments);
    retrace::sound_stop(pc, segments);

    std::vector<std::string> calls_and_timer;
    for (const std::string& op : pc.log) {
        if (op.starts_with("call") || op.starts_with("out 4") || op == "in 40")
            calls_and_timer.push_back(op);
    }
    EXPECT_EQ(calls_and_timer, (std::vector<std::string>{entry + " ax=0000 bx=0501 cx=0220 dx=3E80",
                                                         entry + " ax=0005 bx=0000 cx=0000 dx=0000",
                                                         "out 43 36",
                                                         "out 40 00",
                                                         "out 40 00",
                                                         "out 43 36",
                                                         "out 40 00",
                                                         "out 40 00",
                                                         "out 43 00",
                                                         "in 40",
                                                         "in 40",
                                                         "out 43 36",
                                                         "out 40 A6",
                                                         "out 40 84",
                                                         entry + " ax=0003 bx=0001 cx=0000 dx=0000",
                                                         entry + " ax=0001 bx=1FFF cx=0000 dx=0000",
                                                         entry + " ax=0004 bx=0000 cx=0000 dx=0000",
                                                         entry + " ax=0002 bx=0000 cx=0000 dx=0000",
                                                         "out 43 36",
                                                         "out 40 00",
                                                         "out 40 00"}));
}

// --- whole runs on the emulated PC ---

class RecordingDriver final : public pc::SoundDriver {
public:
    struct Call {
        Registers registers;
        uint16_t data_word;
        uint8_t video_mode;
    };
    void call(const pc::SoundDriverCall& call, Registers& registers) override {
        calls.push_back({registers, call.memory.peek16(call.segment, 0x000C),
                         call.memory.peek8(pc::bios::kDataSegment, pc::bios::kVideoMode)});
        segment = call.segment;
    }
    std::vector<Call> calls;
    uint16_t segment = 0;
};

struct RunRecord final : pc::Observer {
    void on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) override {
        if (what == Checkpoint::pass_begin && value != 0) {
            ++passes;
            if (!pressed && (value & retrace::SPACE_POLL)) {
                machine.key_down(machine.now(), pc::kSpace);
                machine.key_up(machine.now() + pc::from_seconds(0.1), pc::kSpace);
                pressed = true;
            }
        }
        if (what == Checkpoint::pass_end) {
            pictures.push_back(std::make_tuple(
                value,
                std::vector<uint8_t>(machine.framebuffer().begin(), machine.framebuffer().end())));
        }
    }
    void on_event(pc::Machine&, const pc::MachineEvent& event) override { events.push_back(event); }
    bool touched_the_timer() const {
        return std::any_of(events.begin(), events.end(), [](const pc::MachineEvent& e) {
            return e.kind == pc::MachineEvent::Kind::timer ||
                   (e.kind == pc::MachineEvent::Kind::vector && e.number == 8);
        });
    }
    size_t count(pc::MachineEvent::Kind kind) const {
        return static_cast<size_t>(
            std::count_if(events.begin(), events.end(),
                          [kind](const pc::MachineEvent& e) { return e.kind == kind; }));
    }
    bool pressed = false;
    int passes = 0;
    std::vector<std::tuple<uint8_t, std::vector<uint8_t>>> pictures;
    std::vector<pc::MachineEvent> events;
};

std::vector<uint8_t> image_offering_sound(uint8_t stored_irq) {
    const auto stored = image::embedded_image();
    std::vector<uint8_t> bytes(stored.begin(), stored.end());
    bytes[kSoundIrq] = stored_irq;
    return bytes;
}

struct IntroRun {
    RunRecord record;
    RecordingDriver driver;
    uint8_t return_code = 0xFF;
};

// The menu is answered with `menu_key` (a set-1 make code) 0.2 s after power-on.
void run(IntroRun& result, std::span<const uint8_t> image, std::optional<uint8_t> menu_key) {
    pc::Machine machine(pc::MachineConfig{}, image);
    machine.set_sound_driver(&result.driver);
    machine.add_observer(&result.record);
    machine.set_time_limit(pc::from_seconds(60));
    if (menu_key) {
        machine.key_down(pc::from_seconds(0.2), pc::Key{*menu_key});
        machine.key_up(pc::from_seconds(0.3), pc::Key{*menu_key});
    }
    run_intro(machine);
    result.return_code = machine.return_code();
}

struct ChoiceCase {
    uint8_t make;  // the key "1", "2" or "3"
    uint8_t irq;
};

class SoundChosen : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SoundChosen, DriverIsStartedPolledEveryFrameAndStoppedInTextMode) {
    IntroRun result;
    const std::vector<uint8_t> image =
        image_offering_sound(0x01);  // the stored value never reaches it
    run(result, image, GetParam().make);
    ASSERT_EQ(result.return_code, 0);
    const auto& calls = result.driver.calls;
    ASSERT_EQ(calls.size(), 4u + static_cast<size_t>(result.record.passes) + 1);
    EXPECT_EQ(result.driver.segment, 0x2000 - 0x102);
    EXPECT_EQ(calls[0].registers.ax, 0);
    EXPECT_EQ(calls[0].registers.bx, GetParam().irq << 8 | 1);
    EXPECT_EQ(calls[0].registers.cx, 0x220);
    EXPECT_EQ(calls[0].registers.dx, 0x3E80);
    EXPECT_EQ(calls[1].registers.ax, 5);
    EXPECT_EQ(calls[2].registers.ax, 3);
    EXPECT_EQ(calls[2].registers.bx, 1);
    EXPECT_EQ(calls[3].registers.ax, 1);
    EXPECT_EQ(calls[3].registers.bx, 0x2000 - 1);
    for (size_t i = 4; i + 1 < calls.size(); ++i) ASSERT_EQ(calls[i].registers.ax, 4) << i;
    EXPECT_EQ(calls.back().registers.ax, 2);
    EXPECT_EQ(calls.back().video_mode, 0x03);
    for (const auto& call : calls) EXPECT_EQ(call.data_word, 0x2000 - 0x102 + 0x0B);

    // Between functions 5 and 3 the timer is taken over; after function 2 it is given back.
    const auto& events = result.record.events;
    const auto call_event = [&](size_t n) {
        size_t seen = 0;
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].kind == pc::MachineEvent::Kind::sound_call && seen++ == n) return i;
        }
        return events.size();
    };
    const auto vector8 = [&](size_t from, size_t to) {
        std::vector<FarPtr> set;
        for (size_t i = from; i < to; ++i) {
            if (events[i].kind == pc::MachineEvent::Kind::vector && events[i].number == 8)
                set.push_back(events[i].pointer);
        }
        return set;
    };
    EXPECT_EQ(vector8(call_event(1), call_event(2)), (std::vector<FarPtr>{{0x0310, 0x2000}}));
    EXPECT_EQ(vector8(call_event(calls.size() - 1), events.size()),
              (std::vector<FarPtr>{pc::bios::kTimerHandler}));
    EXPECT_EQ(events.back().kind, pc::MachineEvent::Kind::exit);
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundChosen,
                         ::testing::Values(ChoiceCase{0x02, 7}, ChoiceCase{0x03, 5},
                                           ChoiceCase{0x04, 2}));

TEST(Sound, AnswerFourRunsAsWithSoundOff) {
    IntroRun refused, stored;
    run(refused, image_offering_sound(0x07), uint8_t{0x05});
    run(stored, image::embedded_image(), std::nullopt);
    EXPECT_TRUE(refused.driver.calls.empty());
    EXPECT_FALSE(refused.record.touched_the_timer());
    EXPECT_EQ(refused.record.count(pc::MachineEvent::Kind::sound_call), 0u);
    EXPECT_EQ(refused.record.pictures, stored.record.pictures);
}

// The stored image, seen through a PC that notes every port the intro touches.
class PortWatch final : public Pc {
public:
    explicit PortWatch(pc::Machine& machine) : machine_(machine) {}
    std::vector<uint16_t> ports;

    uint8_t in(uint16_t port) override { return ports.push_back(port), machine_.in(port); }
    void out(uint16_t port, uint8_t value) override {
        ports.push_back(port), machine_.out(port, value);
    }
    void outs(uint16_t port, uint16_t segment, uint16_t offset, uint16_t count) override {
        ports.push_back(port);
        machine_.outs(port, segment, offset, count);
    }
    void cli() override { machine_.cli(); }
    void sti() override { machine_.sti(); }
    uint8_t read8(uint16_t s, uint16_t o) override { return machine_.peek8(s, o); }
    void write8(uint16_t s, uint16_t o, uint8_t v) override { machine_.poke8(s, o, v); }
    uint16_t peek16(uint16_t s, uint16_t o) override { return machine_.peek16(s, o); }
    void poke16(uint16_t s, uint16_t o, uint16_t v) override { machine_.poke16(s, o, v); }
    void copy(uint16_t ts, uint16_t to, uint16_t fs, uint16_t fo, uint16_t n) override {
        machine_.copy(ts, to, fs, fo, n);
    }
    void fill(uint16_t s, uint16_t o, uint8_t v, uint16_t n) override { machine_.fill(s, o, v, n); }
    void fill16(uint16_t s, uint16_t o, uint16_t v, uint16_t n) override {
        machine_.fill16(s, o, v, n);
    }
    uint16_t image_segment() override { return machine_.image_segment(); }
    FarPtr handler_address(InterruptHandler h) override { return machine_.handler_address(h); }
    void bios_set_video_mode(uint8_t mode) override { machine_.bios_set_video_mode(mode); }
    void bios_wait(uint32_t us) override { machine_.bios_wait(us); }
    void dos_print(uint16_t s, uint16_t o) override { machine_.dos_print(s, o); }
    uint8_t dos_read_key() override { return machine_.dos_read_key(); }
    void dos_exit(uint8_t code) override { machine_.dos_exit(code); }
    void far_call(FarPtr entry, Registers& r) override { machine_.far_call(entry, r); }
    void checkpoint(Checkpoint what, uint8_t value) override { machine_.checkpoint(what, value); }

private:
    pc::Machine& machine_;
};

TEST(Sound, StoredImageNeverTouchesTheTimerOrTheDriver) {
    pc::Machine machine(pc::MachineConfig{}, image::embedded_image());
    RecordingDriver driver;
    machine.set_sound_driver(&driver);
    RunRecord record;
    machine.add_observer(&record);
    PortWatch watch(machine);
    run_intro(watch);
    ASSERT_TRUE(machine.exited());
    EXPECT_GT(record.passes, 400);
    EXPECT_TRUE(std::none_of(watch.ports.begin(), watch.ports.end(),
                             [](uint16_t port) { return port >= 0x40 && port <= 0x43; }));
    EXPECT_FALSE(record.touched_the_timer());
    EXPECT_EQ(record.count(pc::MachineEvent::Kind::sound_call), 0u);
    EXPECT_TRUE(driver.calls.empty());
}

}  // namespace
}  // namespace retrace::sound_testing
