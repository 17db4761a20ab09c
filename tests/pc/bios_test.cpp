#include <gtest/gtest.h>

#include <algorithm>

#include "machine_fixture.h"
#include "pc/bios_keys.h"
#include "pc/vga/palettes.h"
#include "tests/case_name.h"

namespace retrace::pc::testing {
namespace {

constexpr Key kLeftShift{0x2A};
constexpr Key kCtrl{0x1D};
constexpr Key kCapsLock{0x3A};

// Keys pressed one after another, each down for 30 ms, 50 ms apart; a chord holds its
// first keys down around the last.
struct Press {
    std::vector<Key> keys;
};

void schedule(Machine& machine, const std::vector<Press>& presses, Time start) {
    Time at = start;
    for (const Press& press : presses) {
        for (size_t i = 0; i < press.keys.size(); ++i) {
            machine.key_down(at + from_microseconds(2'000 * i), press.keys[i]);
        }
        for (size_t i = press.keys.size(); i-- > 0;) {
            machine.key_up(at + from_microseconds(30'000 + 2'000 * (press.keys.size() - 1 - i)),
                           press.keys[i]);
        }
        at += from_microseconds(50'000);
    }
}

struct TypingCase {
    const char* name;
    std::vector<Press> presses;
    std::vector<uint8_t> characters;  // what function 07h returns, call by call
};

class Typing : public ::testing::TestWithParam<TypingCase> {};

TEST_P(Typing, BiosHandlerFillsTheBufferThatDosReads) {
    Machine machine(MachineConfig{}, blank_image());
    schedule(machine, GetParam().presses, machine.now() + from_microseconds(10'000));
    std::vector<uint8_t> read;
    for (size_t i = 0; i < GetParam().characters.size(); ++i)
        read.push_back(machine.dos_read_key());
    EXPECT_EQ(read, GetParam().characters);
    EXPECT_EQ(machine.last_wait(), Wait::dos_key);
}

INSTANTIATE_TEST_SUITE_P(
    UsKeyboard, Typing,
    ::testing::Values(
        TypingCase{"letters_and_digits",
                   {{{Key{0x1E}}}, {{Key{0x30}}}, {{Key{0x02}}}, {{Key{0x0B}}}},
                   {'a', 'b', '1', '0'}},
        TypingCase{"shift",
                   {{{kLeftShift, Key{0x1E}}}, {{kLeftShift, Key{0x02}}}, {{Key{0x1E}}}},
                   {'A', '!', 'a'}},
        TypingCase{"caps_lock_inverts_shift_for_letters_only",
                   {{{kCapsLock}}, {{Key{0x1E}}}, {{kLeftShift, Key{0x1E}}}, {{Key{0x02}}}},
                   {'A', 'a', '1'}},
        TypingCase{"control_keys",
                   {{{Key{0x1C}}}, {{Key{0x01}}}, {{Key{0x0E}}}, {{Key{0x0F}}}, {{kSpace}}},
                   {0x0D, 0x1B, 0x08, 0x09, ' '}},
        TypingCase{"punctuation",
                   {{{Key{0x0C}}}, {{Key{0x27}}}, {{kLeftShift, Key{0x28}}}, {{Key{0x35}}}},
                   {'-', ';', '"', '/'}},
        TypingCase{"keys_without_a_character_give_00h_then_the_scan_code",
                   {{{Key{0x3B}}}, {{Key{0x48, true}}}, {{Key{0x1E}}}},
                   {0x00, 0x3B, 0x00, 0x48, 'a'}},
        TypingCase{"ctrl_c_is_just_a_character", {{{kCtrl, Key{0x2E}}}}, {0x03}},
        TypingCase{"keypad_enter", {{{Key{0x1C, true}}}}, {0x0D}}),
    testing_support::CaseName());

TEST(Bios, PowerOnPointsTheTimerAndKeyboardVectorsIntoRom) {
    Machine machine(MachineConfig{}, blank_image());
    EXPECT_EQ(machine.peek16(0, 0x20), 0xFEA5);
    EXPECT_EQ(machine.peek16(0, 0x22), 0xF000);
    EXPECT_EQ(machine.peek16(0, 0x24), 0xE987);
    EXPECT_EQ(machine.peek16(0, 0x26), 0xF000);
    EXPECT_EQ(machine.peek16(0x40, 0x1A), 0x001E);
    EXPECT_EQ(machine.peek16(0x40, 0x1C), 0x001E);
    EXPECT_EQ(machine.peek8(0x40, 0x49), 0x03);
    EXPECT_EQ(machine.peek16(0x40, 0x4A), 80);
}

TEST(Bios, ReadKeyWaitsForTheKeyAndTheHandlerAcknowledges) {
    Machine machine(MachineConfig{}, blank_image());
    machine.out(0x61, 0x0C);
    const Time key_at = machine.now() + from_microseconds(700'000);
    machine.key_down(key_at, Key{0x1E});
    machine.cli();  // function 07h waits with interrupts enabled all the same
    EXPECT_EQ(machine.dos_read_key(), 'a');
    const Time arrival = key_at + kKeyboardByteTime;
    EXPECT_GE(machine.now(), arrival);
    EXPECT_LT(machine.now(), arrival + 10 * kIoCycle);
    EXPECT_EQ(machine.in(0x61), 0x0C);
    machine.out(0x20, 0x0B);
    EXPECT_EQ(machine.in(0x20), 0x00);  // nothing left in service
    machine.out(0x20, 0x0A);            // back to reading the request register
    // Interrupts are disabled again: the break waits in the controller.
    const Time before = machine.now();
    machine.key_up(before, Key{0x1E});
    while (machine.now() < before + from_microseconds(2'000)) machine.in(0x61);
    EXPECT_EQ(machine.in(0x20) & 0x02, 0x02);
}

TEST(Bios, FullBufferDropsFurtherKeys) {
    Machine machine(MachineConfig{}, blank_image());
    std::vector<Press> presses(20, Press{{Key{0x1E}}});
    schedule(machine, presses, machine.now());
    machine.bios_wait(1'100'000);
    int available = 0;
    while (machine.peek16(0x40, 0x1A) != machine.peek16(0x40, 0x1C)) {
        machine.dos_read_key();
        ++available;
    }
    EXPECT_EQ(available, 15);  // a ring of 16 words keeps one free
}

TEST(Bios, WaitRunsHandlersAndRestoresTheInterruptFlag) {
    Machine machine(MachineConfig{}, blank_image());
    const Time start = machine.now();
    machine.key_down(start + from_microseconds(1'000), Key{0x1E});
    machine.cli();
    machine.bios_wait(5'000);
    EXPECT_EQ(machine.now(), start + from_microseconds(5'000));
    EXPECT_EQ(machine.last_wait(), Wait::bios_wait);
    EXPECT_NE(machine.peek16(0x40, 0x1A), machine.peek16(0x40, 0x1C));  // the key went in
    const Time after = machine.now();
    machine.key_up(after, Key{0x1E});
    while (machine.now() < after + from_microseconds(2'000)) machine.in(0x61);
    EXPECT_EQ(machine.in(0x20) & 0x02, 0x02);  // held again after the wait
}

struct WordCase {
    uint8_t make;
    bool extended;
    uint8_t flags;
    std::optional<uint16_t> word;
};

TEST(BiosKeys, TranslatesMakeCodesOfAUsKeyboard) {
    const std::vector<WordCase> cases{
        {0x1E, false, 0, 0x1E61},
        {0x1E, false, kLeftShiftDown, 0x1E41},
        {0x1E, false, kCapsLockOn | kRightShiftDown, 0x1E61},
        {0x1E, false, kCtrlDown, 0x1E01},
        {0x1E, false, kAltDown, 0x1E00},
        {0x03, false, kLeftShiftDown, 0x0340},
        {0x03, false, kCtrlDown, 0x0300},
        {0x02, false, kAltDown, 0x7800},
        {0x29, false, 0, 0x2960},
        {0x2B, false, kLeftShiftDown, 0x2B7C},
        {0x33, false, kLeftShiftDown, 0x333C},
        {0x0F, false, kLeftShiftDown, 0x0F00},
        {0x3B, false, 0, 0x3B00},
        {0x3B, false, kLeftShiftDown, 0x5400},
        {0x44, false, kAltDown, 0x7100},
        {0x58, false, 0, 0x8600},
        {0x47, false, 0, 0x4700},
        {0x47, false, kNumLockOn, 0x4737},
        {0x47, false, kNumLockOn | kLeftShiftDown, 0x4700},
        {0x4A, false, 0, 0x4A2D},
        {0x37, false, 0, 0x372A},
        {0x35, true, 0, 0x352F},
        {0x53, true, kNumLockOn, 0x5300},
        {0x2A, false, 0, std::nullopt},
        {0x1D, true, 0, std::nullopt},
        {0x3A, false, 0, std::nullopt},
        {0x4C, false, 0, std::nullopt},
    };
    for (const WordCase& c : cases) {
        EXPECT_EQ(bios_key_word(c.make, c.extended, c.flags), c.word)
            << std::hex << "make " << int(c.make) << (c.extended ? " (E0h)" : "") << ", flags "
            << int(c.flags);
    }
}

struct Colour {
    unsigned entry;
    uint8_t red, green, blue;
};

TEST(Palettes, GraphicsDefaultIsTheVgaPalette) {
    const auto levels = default_graphics_palette();
    const std::vector<Colour> known{
        {0x00, 0, 0, 0},    {0x01, 0, 0, 42},   {0x06, 42, 21, 0},  {0x07, 42, 42, 42},
        {0x08, 21, 21, 21}, {0x0E, 63, 63, 21}, {0x0F, 63, 63, 63}, {0x10, 0, 0, 0},
        {0x11, 5, 5, 5},    {0x17, 24, 24, 24}, {0x1F, 63, 63, 63}, {0x20, 0, 0, 63},
        {0x21, 16, 0, 63},  {0x22, 31, 0, 63},  {0x24, 63, 0, 63},  {0x28, 63, 0, 0},
        {0x2C, 63, 63, 0},  {0x30, 0, 63, 0},   {0x34, 0, 63, 63},  {0x37, 0, 16, 63},
        {0x38, 31, 31, 63}, {0x50, 45, 45, 63}, {0x51, 49, 45, 63}, {0x68, 0, 0, 28},
        {0x80, 14, 14, 28}, {0x81, 17, 14, 28}, {0xB0, 0, 0, 16},   {0xF7, 11, 12, 16},
        {0xF8, 0, 0, 0},    {0xFF, 0, 0, 0}};
    for (const Colour& c : known) {
        SCOPED_TRACE(::testing::Message() << "entry " << std::hex << c.entry);
        EXPECT_EQ(levels[c.entry * 3 + 0], c.red);
        EXPECT_EQ(levels[c.entry * 3 + 1], c.green);
        EXPECT_EQ(levels[c.entry * 3 + 2], c.blue);
    }
}

class ModeSet : public MachineTest {};

TEST_F(ModeSet, GraphicsModeClearsItsMemoryAndLoadsTheDefaultPalette) {
    for (uint32_t i = 0; i < 0x10000; i += 0x100)
        machine_.fill(0xA000, static_cast<uint16_t>(i), 0x5A, 0x100);
    machine_.out(0x3C8, 0);
    machine_.out(0x3C9, 63);
    machine_.bios_set_video_mode(0x13);
    const auto& bytes = machine_.memory().bytes();
    EXPECT_TRUE(std::all_of(bytes.begin() + 0xA0000, bytes.begin() + 0xB0000,
                            [](uint8_t b) { return b == 0; }));
    const auto expected = default_graphics_palette();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), machine_.dac().begin()));
    EXPECT_EQ(machine_.video_mode(), 0x13);
    EXPECT_EQ(machine_.peek8(0x40, 0x49), 0x13);
    const auto modes = log_.of_kind(MachineEvent::Kind::video_mode);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].value, 0x13);
}

TEST_F(ModeSet, TextModeBlanksThePagesAndRestoresColoursRowScanAndCursor) {
    machine_.bios_set_video_mode(0x13);
    machine_.out(0x3D4, 0x08);
    machine_.out(0x3D5, 0x11);
    machine_.fill(0xB800, 0, 0x41, 0x8000);
    machine_.fill(0xB800, 0x8000, 0x41, 0x8000);
    machine_.bios_set_video_mode(0x03);
    const auto& bytes = machine_.memory().bytes();
    for (uint32_t at = 0xB8000; at < 0xC0000; at += 2) {
        ASSERT_EQ(bytes[at], 0x20) << std::hex << at;
        ASSERT_EQ(bytes[at + 1], 0x07) << std::hex << at;
    }
    EXPECT_EQ(machine_.preset_row_scan(), 0);
    EXPECT_EQ(machine_.cursor_row(), 0);
    EXPECT_EQ(machine_.cursor_column(), 0);
    EXPECT_EQ(machine_.cursor_start(), 0x0D);
    EXPECT_EQ(machine_.cursor_end(), 0x0E);
    EXPECT_TRUE(machine_.cursor_shown());
    const auto colours = machine_.text_colours();
    EXPECT_EQ(colours[0], (DacColour{0, 0, 0}));
    EXPECT_EQ(colours[1], (DacColour{0, 0, 42}));
    EXPECT_EQ(colours[6], (DacColour{42, 21, 0}));
    EXPECT_EQ(colours[7], (DacColour{42, 42, 42}));
    EXPECT_EQ(colours[8], (DacColour{21, 21, 21}));
    EXPECT_EQ(colours[12], (DacColour{63, 21, 21}));
    EXPECT_EQ(colours[15], (DacColour{63, 63, 63}));
    EXPECT_EQ(log_.of_kind(MachineEvent::Kind::video_mode).back().value, 0x03);
}

TEST_F(ModeSet, ModeTheVgaDoesNotModelIsAFault) {
    EXPECT_THROW(machine_.bios_set_video_mode(0x12), RunStopped);
}

}  // namespace
}  // namespace retrace::pc::testing
