#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "tests/case_name.h"

namespace retrace::pc::testing {
namespace {

struct Byte {
    Time at;
    uint8_t value;
};

// Reads every byte the controller receives, by polling its status with interrupts off.
std::vector<Byte> received_bytes(Machine& machine, Time until) {
    machine.cli();
    std::vector<Byte> bytes;
    while (machine.now() < until) {
        if (machine.in(0x64) & 0x01) {
            const Time at = machine.now();
            bytes.push_back({at, machine.in(0x60)});
        }
    }
    return bytes;
}

struct KeyAction {
    uint32_t at_us;
    Key key;
    bool down;
};
struct ExpectedByte {
    uint32_t at_us;
    uint8_t value;
};
struct KeyCase {
    const char* name;
    std::vector<KeyAction> actions;
    uint32_t run_us;
    std::vector<ExpectedByte> expected;
};

class KeyboardBytes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyboardBytes, ArriveInOrderOneSerialTimeApart) {
    const KeyCase& c = GetParam();
    Machine machine(MachineConfig{}, blank_image());
    const Time start = machine.now();
    for (const KeyAction& a : c.actions) {
        const Time at = start + from_microseconds(a.at_us);
        if (a.down)
            machine.key_down(at, a.key);
        else
            machine.key_up(at, a.key);
    }
    const auto bytes = received_bytes(machine, start + from_microseconds(c.run_us));
    ASSERT_EQ(bytes.size(), c.expected.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "byte " << i);
        EXPECT_EQ(bytes[i].value, c.expected[i].value);
        const Time expected = start + from_microseconds(c.expected[i].at_us);
        EXPECT_GE(bytes[i].at, expected);
        EXPECT_LE(bytes[i].at, expected + 2 * kIoCycle);
    }
}

constexpr Key kA{0x1E};
constexpr Key kB{0x30};
constexpr Key kUp{0x48, true};

INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyboardBytes,
    ::testing::Values(
        KeyCase{"make_then_break",
                {{1'000, kA, true}, {50'000, kA, false}},
                60'000,
                {{2'000, 0x1E}, {51'000, 0x9E}}},
        KeyCase{"extended_key_sends_e0_before_make_and_break",
                {{1'000, kUp, true}, {20'000, kUp, false}},
                30'000,
                {{2'000, 0xE0}, {3'000, 0x48}, {21'000, 0xE0}, {22'000, 0xC8}}},
        KeyCase{"keys_at_once_follow_each_other_by_a_millisecond",
                {{1'000, kA, true}, {1'000, kB, true}, {1'000, kA, false}},
                10'000,
                {{2'000, 0x1E}, {3'000, 0x30}, {4'000, 0x9E}}},
        KeyCase{"typematic_repeats_the_held_key",
                {{0, kA, true}, {1'000'000, kA, false}},
                1'010'000,
                {{1'000, 0x1E},
                 {501'000, 0x1E},
                 {592'743, 0x1E},
                 {684'486, 0x1E},
                 {776'229, 0x1E},
                 {867'972, 0x1E},
                 {959'715, 0x1E},
                 {1'001'000, 0x9E}}},
        KeyCase{
            "typematic_moves_to_the_key_pressed_last",
            {{0, kA, true}, {600'000, kB, true}, {1'200'000, kB, false}, {1'300'000, kA, false}},
            1'310'000,
            {{1'000, 0x1E},
             {501'000, 0x1E},
             {592'743, 0x1E},
             {601'000, 0x30},
             {1'101'000, 0x30},
             {1'192'743, 0x30},
             {1'201'000, 0xB0},
             {1'301'000, 0x9E}}},
        KeyCase{"a_second_press_of_a_held_key_is_ignored",
                {{0, kA, true}, {10'000, kA, true}, {20'000, kA, false}, {30'000, kA, false}},
                40'000,
                {{1'000, 0x1E}, {21'000, 0x9E}}}),
    testing_support::CaseName());

TEST(KeyboardPort, KeepsTheLastByteAfterItIsRead) {
    Machine machine(MachineConfig{}, blank_image());
    machine.cli();
    const Time arrival = machine.now() + kKeyboardByteTime;
    machine.key_down(machine.now(), kSpace);
    while (machine.now() < arrival) machine.in(0x61);
    EXPECT_EQ(machine.in(0x64) & 0x01, 0x01);
    EXPECT_EQ(machine.in(0x60), 0x39);
    EXPECT_EQ(machine.in(0x64) & 0x01, 0x00);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(machine.in(0x60), 0x39);
}

TEST(KeyboardPort, NextByteWaitsUntilTheBufferIsRead) {
    Machine machine(MachineConfig{}, blank_image());
    machine.cli();
    const Time start = machine.now();
    machine.key_down(start, kA);
    machine.key_up(start + from_microseconds(100), kA);
    while (machine.now() < start + from_microseconds(20'000)) machine.in(0x3DA);
    EXPECT_EQ(machine.in(0x60), 0x1E);  // the make, still unread after 20 ms
    // The break has waited in the keyboard; it comes as soon as the buffer is free.
    EXPECT_EQ(machine.in(0x60), 0x9E);
}

TEST(KeyboardPort, FullKeyboardBufferEndsInTheOverrunCode) {
    Machine machine(MachineConfig{}, blank_image());
    machine.cli();
    const Time start = machine.now();
    machine.key_down(start, kA);  // its make goes straight into the output buffer
    machine.key_up(start + from_microseconds(3'000'000), kA);
    while (machine.now() < start + from_microseconds(3'100'000)) machine.in(0x3DA);
    // 28 repeats and the break met a buffer of 16 bytes: 15 repeats, then the overrun.
    const auto bytes = received_bytes(machine, machine.now() + from_microseconds(50'000));
    ASSERT_EQ(bytes.size(), 17u);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(bytes[i].value, 0x1E) << i;
    EXPECT_EQ(bytes[16].value, 0xFF);
}

TEST(KeyboardPort, PortBKeepsWhatIsWritten) {
    Machine machine(MachineConfig{}, blank_image());
    machine.out(0x61, 0x8C);
    EXPECT_EQ(machine.in(0x61), 0x8C);
    machine.out(0x61, 0x0C);
    EXPECT_EQ(machine.in(0x61), 0x0C);
}

}  // namespace
}  // namespace retrace::pc::testing
