// The 8254's channel 0 on its own (counting, latch, reloads) and in the machine: IRQ 0
// through the PIC, the BIOS tick, poll skipping that stops before a timer interrupt.
#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "pc/bios.h"
#include "pc/pit.h"
#include "tests/case_name.h"

namespace retrace::pc::testing {
namespace {

constexpr uint8_t kSquareWave = 0x36;  // channel 0, low then high byte, mode 3
constexpr uint8_t kRateGenerator = 0x34;
constexpr uint8_t kLatch = 0x00;

// A time a third of the way between two input clock pulses.
Time between_pulses(uint64_t clock) { return clocks(clock) + kOneClock / 3; }

void program(Pit& pit, uint8_t command, uint16_t count, Time at) {
    pit.write(kPitCommand, command, at);
    pit.write(kPitChannel0, static_cast<uint8_t>(count), at);
    EXPECT_TRUE(pit.write(kPitChannel0, static_cast<uint8_t>(count >> 8), at));
}

uint16_t read_latched(Pit& pit, Time at) {
    pit.write(kPitCommand, kLatch, at);
    const uint8_t low = pit.read(kPitChannel0, at);
    return static_cast<uint16_t>(low | pit.read(kPitChannel0, at) << 8);
}

struct CountCase {
    const char* name;
    uint8_t command;
    uint16_t reload;
    uint64_t pulses;  // after the pulse that loaded the count
    uint16_t shown;
};

class Counting : public ::testing::TestWithParam<CountCase> {};

TEST_P(Counting, CounterShowsWhatItsModeCountsDownTo) {
    const CountCase& c = GetParam();
    Pit pit;
    program(pit, c.command, c.reload, between_pulses(1'000));
    // Loaded on pulse 1,001, the first after the write.
    EXPECT_EQ(read_latched(pit, between_pulses(1'001 + c.pulses)), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Pit, Counting,
    ::testing::Values(CountCase{"square_wave_loaded", kSquareWave, 1000, 0, 1000},
                      CountCase{"square_wave_by_two", kSquareWave, 1000, 7, 986},
                      CountCase{"square_wave_second_half", kSquareWave, 1000, 501, 998},
                      CountCase{"square_wave_65536_wraps", kSquareWave, 0, 1, 65534},
                      CountCase{"square_wave_65536_half", kSquareWave, 0, 32'768, 0},
                      CountCase{"square_wave_odd_high_half", kSquareWave, 7, 1, 4},
                      CountCase{"square_wave_odd_high_half_end", kSquareWave, 7, 3, 0},
                      CountCase{"square_wave_odd_low_half", kSquareWave, 7, 4, 6},
                      CountCase{"rate_generator_by_one", kRateGenerator, 1000, 7, 993},
                      CountCase{"rate_generator_next_cycle", kRateGenerator, 1000, 1'001, 999}),
    testing_support::CaseName());

TEST(Pit, OutputRisesOncePerCycleFromTheLoadingPulse) {
    for (const uint16_t reload : {uint16_t{0}, uint16_t{33'958}, uint16_t{7}}) {
        Pit pit;
        program(pit, kSquareWave, reload, between_pulses(500));
        const uint64_t period = reload == 0 ? 65'536 : reload;
        for (uint64_t cycle = 1; cycle <= 3; ++cycle) {
            EXPECT_EQ(pit.next_interrupt(), clocks(501 + cycle * period)) << reload;
            pit.interrupt_raised();
        }
    }
}

TEST(Pit, PowersOnAtTheStandardRate) {
    Pit pit;
    EXPECT_EQ(pit.next_interrupt(), clocks(65'536));
    EXPECT_EQ(read_latched(pit, between_pulses(10)), 65'536 - 20);
}

TEST(Pit, ControlWordStopsTheCounterUntilTheCountIsWhole) {
    Pit pit;
    pit.write(kPitCommand, kSquareWave, between_pulses(100));
    EXPECT_EQ(pit.next_interrupt(), kNever);
    EXPECT_FALSE(pit.write(kPitChannel0, 0x00, between_pulses(200)));
    EXPECT_EQ(pit.next_interrupt(), kNever);
    EXPECT_TRUE(pit.write(kPitChannel0, 0x10, between_pulses(300)));
    EXPECT_EQ(pit.state().reload, 0x1000);
    EXPECT_EQ(pit.next_interrupt(), clocks(301 + 0x1000));
}

TEST(Pit, LatchHoldsUntilBothBytesAreRead) {
    Pit pit;
    program(pit, kSquareWave, 1000, between_pulses(0));
    pit.write(kPitCommand, kLatch, between_pulses(11));  // 1000 - 2 x 10
    EXPECT_EQ(pit.read(kPitChannel0, between_pulses(50)), 980 & 0xFF);
    pit.write(kPitCommand, kLatch, between_pulses(60));  // ignored: the latch is half read
    EXPECT_EQ(pit.read(kPitChannel0, between_pulses(70)), 980 >> 8);
    // Unlatched, the bytes come from the running counter, low first.
    EXPECT_EQ(pit.read(kPitChannel0, between_pulses(101)), 800 & 0xFF);
    EXPECT_EQ(pit.read(kPitChannel0, between_pulses(101)), 800 >> 8);
}

TEST(Pit, CountWithoutControlWordTakesOverAtTheEndOfTheHalfCycle) {
    Pit pit;
    program(pit, kSquareWave, 1000, between_pulses(0));  // loaded at pulse 1
    pit.write(kPitChannel0, 100, between_pulses(201));
    pit.write(kPitChannel0, 0, between_pulses(201));
    // The high half runs to pulse 501; the new count goes on from there with its low
    // half of 50 pulses, so the output rises at 551 and every 100 pulses after.
    EXPECT_EQ(read_latched(pit, between_pulses(400)), 1000 - 2 * 399);
    EXPECT_EQ(read_latched(pit, between_pulses(511)), 100 - 2 * 10);
    EXPECT_EQ(pit.next_interrupt(), clocks(551));
    pit.interrupt_raised();
    EXPECT_EQ(pit.next_interrupt(), clocks(651));
}

TEST(Pit, RateGeneratorTakesANewCountAtTheEndOfTheCycle) {
    Pit pit;
    program(pit, kRateGenerator, 1000, between_pulses(0));
    pit.write(kPitChannel0, 50, between_pulses(300));
    pit.write(kPitChannel0, 0, between_pulses(300));
    EXPECT_EQ(pit.next_interrupt(), clocks(1'001));
    pit.interrupt_raised();
    EXPECT_EQ(pit.next_interrupt(), clocks(1'051));
}

TEST(Pit, ModelsOnlyTheModesChannelZeroUses) {
    EXPECT_TRUE(Pit::models(0x36));
    EXPECT_TRUE(Pit::models(0x34));
    EXPECT_TRUE(Pit::models(0x3E));   // mode 7 is mode 3
    EXPECT_TRUE(Pit::models(0x00));   // latch
    EXPECT_TRUE(Pit::models(0xB6));   // channel 2: not connected
    EXPECT_FALSE(Pit::models(0x30));  // mode 0
    EXPECT_FALSE(Pit::models(0x37));  // BCD
}

// --- in the machine ---

std::vector<Time>* tick_times = nullptr;

void counting_tick(Pc& pc) {
    if (tick_times) tick_times->push_back(static_cast<Machine&>(pc).now());
    pc.out(0x20, 0x20);
}

class TimerInMachine : public MachineTest {
protected:
    TimerInMachine() { tick_times = &ticks_; }
    ~TimerInMachine() override { tick_times = nullptr; }
    uint32_t bios_ticks() {
        return machine_.peek16(bios::kDataSegment, bios::kTimerTicks) |
               uint32_t{machine_.peek16(bios::kDataSegment, bios::kTimerTicks + 2)} << 16;
    }
    std::vector<Time> ticks_;
};

TEST_F(TimerInMachine, BiosCountsTheTimeOfDayAtEighteenPointTwoHertz) {
    machine_.bios_wait(10'000'000);
    // 10 s x 1,193,182 Hz / 65,536 = 182.07 ticks.
    EXPECT_EQ(bios_ticks(), 182u);
    EXPECT_EQ(machine_.in(0x21) & 0x01, 0);  // IRQ 0 unmasked
}

TEST_F(TimerInMachine, ProgrammedCountIsTracedWithItsControlWord) {
    machine_.out(0x43, kSquareWave);
    machine_.out(0x40, 0xA6);
    EXPECT_TRUE(log_.of_kind(MachineEvent::Kind::timer).empty());
    machine_.out(0x40, 0x84);
    const auto events = log_.of_kind(MachineEvent::Kind::timer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value, kSquareWave);
    EXPECT_EQ(events[0].count, 33'958);
}

TEST_F(TimerInMachine, InterruptComesEveryCountThroughVectorEight) {
    set_vector(machine_, 8, machine_.handler_address(counting_tick));
    machine_.out(0x43, kSquareWave);
    machine_.out(0x40, 0x00);
    const Time written = machine_.now();
    machine_.out(0x40, 0x10);  // 4,096
    machine_.bios_wait(20'000);
    ASSERT_GE(ticks_.size(), 5u);
    const Time first_pulse = clocks((written >> kFractionBits) + 1);
    for (size_t i = 0; i < ticks_.size(); ++i) {
        EXPECT_EQ(ticks_[i], first_pulse + clocks(4'096 * (i + 1))) << i;
    }
}

TEST_F(TimerInMachine, UnmodelledModeIsAMachineFault) {
    EXPECT_THROW(machine_.out(0x43, 0x30), RunStopped);
}

// A retrace poll that a timer interrupt breaks into: its reads and the interrupt's time
// are the same whether the machine skips identical reads or carries them all out.
TEST(TimerAndPolling, SkippingStopsBeforeTheTimerInterrupt) {
    struct Outcome {
        std::vector<Time> ticks;
        std::vector<Time> retrace_seen;
    };
    auto run = [](bool skipping) {
        Machine machine(MachineConfig{}, blank_image());
        machine.set_poll_skipping(skipping);
        Outcome outcome;
        tick_times = &outcome.ticks;
        set_vector(machine, 8, machine.handler_address(counting_tick));
        machine.out(0x43, kSquareWave);
        machine.out(0x40, 0x35);
        machine.out(0x40, 0x12);  // 4,661 clocks: several a frame, off the poll lattice
        for (int frame = 0; frame < 8; ++frame) {
            while (machine.in(0x3DA) & 0x08) {
            }
            while (!(machine.in(0x3DA) & 0x08)) {
            }
            outcome.retrace_seen.push_back(machine.now());
        }
        tick_times = nullptr;
        return outcome;
    };
    const Outcome skipped = run(true);
    const Outcome polled = run(false);
    EXPECT_GT(skipped.ticks.size(), 20u);
    EXPECT_EQ(skipped.ticks, polled.ticks);
    EXPECT_EQ(skipped.retrace_seen, polled.retrace_seen);
}

}  // namespace
}  // namespace retrace::pc::testing
