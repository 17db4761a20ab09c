#include <gtest/gtest.h>

#include <algorithm>

#include "machine_fixture.h"
#include "pc/vga/raster.h"
#include "tests/case_name.h"

namespace retrace::pc::testing {
namespace {

struct Entry {
    unsigned index;
    uint8_t red, green, blue;
};

struct DacCase {
    const char* name;
    std::vector<std::pair<uint16_t, uint8_t>> writes;  // port, value
    std::vector<Entry> expected;
};

class DacWrites : public ::testing::TestWithParam<DacCase> {};

TEST_P(DacWrites, LoadEntriesThreeBytesAtATime) {
    Machine machine(MachineConfig{}, blank_image());
    machine.bios_set_video_mode(0x13);  // entries 0, 1, 2, FFh: black, blue, green, black
    for (const auto& [port, value] : GetParam().writes) machine.out(port, value);
    const auto dac = machine.dac();
    for (const Entry& e : GetParam().expected) {
        SCOPED_TRACE(::testing::Message() << "entry " << e.index);
        EXPECT_EQ(dac[e.index * 3 + 0], e.red);
        EXPECT_EQ(dac[e.index * 3 + 1], e.green);
        EXPECT_EQ(dac[e.index * 3 + 2], e.blue);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, DacWrites,
    ::testing::Values(
        DacCase{"index_moves_after_the_third_byte",
                {{0x3C8, 5},
                 {0x3C9, 1},
                 {0x3C9, 2},
                 {0x3C9, 3},
                 {0x3C9, 4},
                 {0x3C9, 5},
                 {0x3C9, 6},
                 {0x3C9, 7}},
                {{5, 1, 2, 3}, {6, 4, 5, 6}, {7, 7, 42, 42}}},
        DacCase{"index_wraps_from_ff_to_00",
                {{0x3C8, 0xFF}, {0x3C9, 9}, {0x3C9, 9}, {0x3C9, 9}, {0x3C9, 8}},
                {{255, 9, 9, 9}, {0, 8, 0, 0}}},
        DacCase{"only_six_bits_are_kept",
                {{0x3C8, 1}, {0x3C9, 0xFF}, {0x3C9, 0x40}, {0x3C9, 0x7F}},
                {{1, 63, 0, 63}}},
        DacCase{"a_new_write_index_starts_again_at_red",
                {{0x3C8, 1}, {0x3C9, 10}, {0x3C8, 2}, {0x3C9, 20}, {0x3C9, 21}, {0x3C9, 22}},
                {{1, 10, 0, 42}, {2, 20, 21, 22}}}),
    testing_support::CaseName());

TEST(Dac, ReadsBackFromTheReadIndex) {
    Machine machine(MachineConfig{}, blank_image());
    machine.out(0x3C8, 0x40);
    for (uint8_t level : {11, 12, 13, 14}) machine.out(0x3C9, level);
    EXPECT_EQ(machine.in(0x3C8), 0x41);
    EXPECT_EQ(machine.in(0x3C7), 0x00);  // DAC state: writing
    machine.out(0x3C7, 0x40);
    EXPECT_EQ(machine.in(0x3C7), 0x03);  // DAC state: reading
    std::vector<uint8_t> read;
    for (int i = 0; i < 4; ++i) read.push_back(machine.in(0x3C9));
    EXPECT_EQ(read, (std::vector<uint8_t>{11, 12, 13, 14}));
}

TEST(Dac, OutsIsTheSameAsOneOutPerByteAndCostsItsCount) {
    Machine block(MachineConfig{}, blank_image());
    Machine bytewise(MachineConfig{}, blank_image());
    const uint16_t segment = block.image_segment();
    for (uint16_t i = 0; i < 768; ++i) {
        const auto level = static_cast<uint8_t>(i * 7);
        block.poke8(segment, static_cast<uint16_t>(kPaletteOffset + i), level);
        bytewise.poke8(segment, static_cast<uint16_t>(kPaletteOffset + i), level);
    }
    block.out(0x3C8, 3);
    bytewise.out(0x3C8, 3);
    const Time start = block.now();
    block.outs(0x3C9, segment, kPaletteOffset, 768);
    for (uint16_t i = 0; i < 768; ++i) {
        bytewise.out(0x3C9, bytewise.peek8(segment, static_cast<uint16_t>(kPaletteOffset + i)));
    }
    EXPECT_EQ(block.now() - start, 768 * kIoCycle);
    EXPECT_EQ(block.now(), bytewise.now());
    EXPECT_TRUE(std::equal(block.dac().begin(), block.dac().end(), bytewise.dac().begin()));
    EXPECT_EQ(block.dac()[3 * 3 + 1], 7);  // entry 3's green: the second byte
}

// Where an OUTS burst leaves the write index and component: the next byte must land
// where it would after the same bytes written one at a time, whatever the burst's
// start, length and wrap past entry FFh.
struct OutsCase {
    const char* name;
    uint8_t index;
    uint16_t leading;  // bytes written one at a time before the burst
    uint16_t count;
};

class DacOuts : public ::testing::TestWithParam<OutsCase> {};

TEST_P(DacOuts, LeavesTheIndexAndComponentAsSingleWritesWould) {
    const OutsCase& c = GetParam();
    Machine block(MachineConfig{}, blank_image());
    Machine bytewise(MachineConfig{}, blank_image());
    const uint16_t segment = block.image_segment();
    for (uint16_t i = 0; i < 2000; ++i) {
        const auto level = static_cast<uint8_t>(i * 5 + 1);
        block.poke8(segment, static_cast<uint16_t>(kPaletteOffset + i), level);
        bytewise.poke8(segment, static_cast<uint16_t>(kPaletteOffset + i), level);
    }
    for (Machine* machine : {&block, &bytewise}) {
        machine->out(0x3C8, c.index);
        for (uint16_t i = 0; i < c.leading; ++i) machine->out(0x3C9, static_cast<uint8_t>(50 + i));
    }
    block.outs(0x3C9, segment, kPaletteOffset, c.count);
    for (uint16_t i = 0; i < c.count; ++i) {
        bytewise.out(0x3C9, bytewise.peek8(segment, static_cast<uint16_t>(kPaletteOffset + i)));
    }
    EXPECT_EQ(block.in(0x3C8), bytewise.in(0x3C8));
    for (Machine* machine : {&block, &bytewise}) {
        for (uint8_t level : {61, 62, 63, 60}) machine->out(0x3C9, level);
    }
    EXPECT_TRUE(std::equal(block.dac().begin(), block.dac().end(), bytewise.dac().begin()));
    EXPECT_EQ(block.in(0x3C8), bytewise.in(0x3C8));
}

INSTANTIATE_TEST_SUITE_P(Bursts, DacOuts,
                         ::testing::Values(OutsCase{"whole_palette_from_entry_0", 0, 0, 768},
                                           OutsCase{"from_green_ending_on_blue", 10, 1, 5},
                                           OutsCase{"from_blue_across_entry_ff", 0xFE, 2, 7},
                                           OutsCase{"more_than_the_whole_table", 0x80, 1, 1700},
                                           OutsCase{"a_single_byte", 0xFF, 2, 1}),
                         testing_support::CaseName());

// Counts the palette bytes already written when each retrace starts.
struct UploadProgress final : Observer {
    void on_refresh(Machine& machine, uint64_t) override {
        const auto dac = machine.dac();
        written.push_back(static_cast<unsigned>(std::count(dac.begin(), dac.end(), 33)));
    }
    std::vector<unsigned> written;
};

TEST(Dac, ARetraceStartDuringOutsFallsBetweenTheRightBytes) {
    Machine machine(MachineConfig{}, blank_image());
    UploadProgress progress;
    machine.add_observer(&progress);
    const uint16_t segment = machine.image_segment();
    machine.fill(segment, kPaletteOffset, 33, 768);
    const Time retrace = refresh_period(0x03, 0) * 412 / 449;  // the first after power-on
    while (machine.now() + 100 * kIoCycle < retrace) machine.in(0x61);
    const Time begin = machine.now();
    machine.out(0x3C8, 0);
    machine.outs(0x3C9, segment, kPaletteOffset, 768);
    ASSERT_EQ(progress.written.size(), 1u);
    const Time first_byte = begin + kIoCycle;
    EXPECT_EQ(progress.written[0], (retrace - first_byte + kIoCycle - 1) / kIoCycle);
    EXPECT_GT(progress.written[0], 90u);
}

}  // namespace
}  // namespace retrace::pc::testing
