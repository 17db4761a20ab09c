#include <gtest/gtest.h>

#include <string>

#include "machine_fixture.h"
#include "tests/case_name.h"

namespace retrace::pc::testing {
namespace {

// The characters of a text row, trailing spaces dropped.
std::string row_text(const Machine& machine, int row) {
    std::string text;
    for (int column = 0; column < 80; ++column)
        text += static_cast<char>(machine.text_memory()[(row * 80 + column) * 2]);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

uint8_t attribute(const Machine& machine, int row, int column) {
    return machine.text_memory()[(row * 80 + column) * 2 + 1];
}

class Console : public MachineTest {
protected:
    void print(const std::string& text) {
        const uint16_t segment = machine_.image_segment();
        for (size_t i = 0; i < text.size(); ++i) {
            machine_.poke8(segment, static_cast<uint16_t>(0x4000 + i),
                           static_cast<uint8_t>(text[i]));
        }
        machine_.dos_print(segment, 0x4000);
    }
};

TEST_F(Console, PowerOnShowsThePromptAndTheCommand) {
    EXPECT_EQ(row_text(machine_, 0), "C:\\>RETRACE");
    EXPECT_EQ(attribute(machine_, 0, 0), 0x07);
    EXPECT_EQ(machine_.cursor_row(), 1);
    EXPECT_EQ(machine_.cursor_column(), 0);
}

struct PrintCase {
    const char* name;
    std::string text;
    std::vector<std::string> rows;  // rows 1 on
    uint8_t cursor_row, cursor_column;
};

class Printing : public ::testing::TestWithParam<PrintCase> {};

TEST_P(Printing, WritesAtTheCursorAsTheConsoleDoes) {
    Machine machine(MachineConfig{}, blank_image());
    const PrintCase& c = GetParam();
    const uint16_t segment = machine.image_segment();
    for (size_t i = 0; i < c.text.size(); ++i) {
        machine.poke8(segment, static_cast<uint16_t>(0x4000 + i), static_cast<uint8_t>(c.text[i]));
    }
    machine.dos_print(segment, 0x4000);
    for (size_t row = 0; row < c.rows.size(); ++row) {
        EXPECT_EQ(row_text(machine, static_cast<int>(row + 1)), c.rows[row]) << "row " << row + 1;
    }
    EXPECT_EQ(machine.cursor_row(), c.cursor_row);
    EXPECT_EQ(machine.cursor_column(), c.cursor_column);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Printing,
    ::testing::Values(
        PrintCase{"stops_before_the_dollar", "AB$CD$", {"AB", ""}, 1, 2},
        PrintCase{"line_feed_keeps_the_column", "AB\nC$", {"AB", "  C"}, 2, 3},
        PrintCase{"carriage_return_goes_to_column_0", "AB\rC$", {"CB"}, 1, 1},
        PrintCase{"backspace_moves_back_without_erasing", "ABC\b\bX$", {"AXC"}, 1, 2},
        PrintCase{"backspace_stops_at_column_0", "\bA$", {"A"}, 1, 1},
        PrintCase{"bell_is_not_printed", "A\aB$", {"AB"}, 1, 2},
        PrintCase{"tab_goes_to_the_next_multiple_of_8", "AB\tC$", {"AB      C"}, 1, 9},
        PrintCase{
            "wraps_at_column_80", std::string(82, 'x') + "$", {std::string(80, 'x'), "xx"}, 2, 2},
        PrintCase{"cp437_bytes_go_as_they_are", "\xC9\xCD\xBB$", {"\xC9\xCD\xBB"}, 1, 3}),
    testing_support::CaseName());

TEST_F(Console, WritingKeepsTheCellsAttribute) {
    machine_.poke8(0xB800, (1 * 80 + 0) * 2 + 1, 0x1F);
    print("Z$");
    EXPECT_EQ(row_text(machine_, 1), "Z");
    EXPECT_EQ(attribute(machine_, 1, 0), 0x1F);
}

TEST_F(Console, LineFeedOnTheLastRowScrollsTheScreen) {
    std::string text;
    for (int line = 1; line <= 30; ++line) text += "L" + std::to_string(line) + "\r\n";
    machine_.poke8(0xB800, (24 * 80 + 5) * 2 + 1, 0x4E);
    print(text + "$");
    // 31 lines were shown (prompt, L1 ... L30) and a blank one: the top 7 scrolled off.
    EXPECT_EQ(row_text(machine_, 0), "L7");
    EXPECT_EQ(row_text(machine_, 23), "L30");
    EXPECT_EQ(row_text(machine_, 24), "");
    for (int column = 0; column < 80; ++column) ASSERT_EQ(attribute(machine_, 24, column), 0x07);
    EXPECT_EQ(machine_.cursor_row(), 24);
    EXPECT_EQ(machine_.cursor_column(), 0);
}

TEST_F(Console, TextWithoutADollarStopsAfter64KiB) {
    machine_.fill(0x5000, 0, 'x', 0xFFFF);
    machine_.poke8(0x5000, 0xFFFF, 'x');
    machine_.poke8(0x6000, 0, '$');  // past the segment: never reached, the offset wraps
    print("$");
    machine_.dos_print(0x5000, 0);
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(row_text(machine_, row).find_first_not_of('x'), std::string::npos);
    // 65,536 characters from row 1: the cursor ends where that count leaves it.
    EXPECT_EQ(machine_.cursor_column(), (65'536) % 80);
}

TEST_F(Console, ExitEndsTheRun) {
    machine_.dos_exit(7);
    EXPECT_TRUE(machine_.exited());
    EXPECT_EQ(machine_.return_code(), 7);
    const auto exits = log_.of_kind(MachineEvent::Kind::exit);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].value, 7);
    EXPECT_THROW(machine_.in(0x60), RunStopped);
    EXPECT_THROW(machine_.peek8(0, 0), RunStopped);
    const uint8_t kept = machine_.memory().bytes()[0x10000];
    EXPECT_THROW(machine_.poke8(0x1000, 0, static_cast<uint8_t>(kept + 1)), RunStopped);
    EXPECT_EQ(machine_.memory().bytes()[0x10000], kept);
    EXPECT_THROW(machine_.sti(), RunStopped);
    EXPECT_THROW(machine_.dos_exit(0), RunStopped);
    EXPECT_EQ(machine_.return_code(), 7);
}

TEST(ConsoleCommand, PromptShowsTheConfiguredCommand) {
    MachineConfig config;
    config.command_line = "DEMO /X";
    Machine machine(config, blank_image());
    EXPECT_EQ(row_text(machine, 0), "C:\\>DEMO /X");
}

}  // namespace
}  // namespace retrace::pc::testing
