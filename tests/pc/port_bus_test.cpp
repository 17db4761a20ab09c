#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

#include "machine_fixture.h"
#include "pc/port_bus.h"
#include "tests/case_name.h"

namespace retrace::pc::testing {
namespace {

// Two devices that log what reaches them.
struct Board {
    std::vector<std::pair<char, uint16_t>> writes;  // device, port
};

using Bus = PortBus<Board>;

void connect_two(Bus& bus) {
    static constexpr std::array<uint16_t, 2> kFirst{0x0060, 0xFFFF};
    static constexpr std::array<uint16_t, 1> kSecond{0x03DA};
    bus.connect(
        kFirst, [](Board&, uint16_t port) { return static_cast<uint8_t>(port); },
        [](Board& b, uint16_t port, uint8_t) { b.writes.emplace_back('a', port); });
    bus.connect(
        kSecond, [](Board&, uint16_t) { return uint8_t{0x08}; }, nullptr);
}

TEST(PortBus, EachPortReachesTheDeviceThatListsIt) {
    Board board;
    Bus bus(board);
    connect_two(bus);
    EXPECT_EQ(bus.read(0x0060), 0x60);
    EXPECT_EQ(bus.read(0xFFFF), 0xFF);
    EXPECT_EQ(bus.read(0x03DA), 0x08);
    EXPECT_EQ(bus.read(0x0061), kFloatingBus);
    EXPECT_EQ(bus.read(0x83DA), kFloatingBus);
    bus.write(0x0060, 1);
    bus.write(0x03DA, 2);  // no writer: goes nowhere
    bus.write(0x0000, 3);
    bus.write(0xFFFF, 4);
    EXPECT_EQ(board.writes, (std::vector<std::pair<char, uint16_t>>{{'a', 0x0060}, {'a', 0xFFFF}}));
}

TEST(PortBus, APortConnectedTwiceIsAWiringFault) {
    Board board;
    Bus bus(board);
    connect_two(bus);
    static constexpr std::array<uint16_t, 2> kClash{0x0064, 0x03DA};
    EXPECT_THROW(bus.connect(kClash, nullptr, nullptr), std::logic_error);
}

// The machine's wiring: every device answers its own ports, and nothing else answers.
struct PortCase {
    const char* name;
    uint16_t port;
    std::optional<uint8_t> written;
    uint8_t read;
};

class MachinePorts : public ::testing::TestWithParam<PortCase> {};

TEST_P(MachinePorts, AnswerAsTheirDevices) {
    Machine machine(MachineConfig{}, blank_image());
    const PortCase& c = GetParam();
    if (c.written) machine.out(c.port, *c.written);
    EXPECT_EQ(machine.in(c.port), c.read);
}

INSTANTIATE_TEST_SUITE_P(PowerOn, MachinePorts,
                         ::testing::Values(PortCase{"pic_mask", 0x21, 0xFC, 0xFC},
                                           PortCase{"keyboard_status", 0x64, std::nullopt, 0x14},
                                           PortCase{"port_b", 0x61, 0x03, 0x03},
                                           PortCase{"dac_pixel_mask", 0x3C6, 0x0F, 0x0F},
                                           PortCase{"dac_write_index", 0x3C8, 0x10, 0x10},
                                           PortCase{"crtc_index", 0x3D4, 0x0A, 0x0A},
                                           PortCase{"misc_output", 0x3CC, std::nullopt, 0x67},
                                           PortCase{"misc_output_is_read_only", 0x3CC, 0x00, 0x67},
                                           PortCase{"input_status_ignores_feature_control", 0x3DA,
                                                    0xFF, 0x00},
                                           PortCase{"nothing_at_22h", 0x22, 0x00, 0xFF},
                                           PortCase{"nothing_at_3c0h", 0x3C0, 0x00, 0xFF},
                                           PortCase{"nothing_at_3dbh", 0x3DB, 0x00, 0xFF},
                                           PortCase{"nothing_at_ffffh", 0xFFFF, 0x00, 0xFF}),
                         testing_support::CaseName());

}  // namespace
}  // namespace retrace::pc::testing
