// DOS as far as the program meets it: the console (INT 21h functions 09h and 07h) on
// the BIOS's text screen and keyboard buffer, and the end of the program (4Ch).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/memory.h"
#include "pc/vga/vga.h"

namespace retrace::pc {

class Dos {
public:
    struct State {
        std::optional<uint8_t> pending_scan;  // function 07h's second half of a key
        bool exited = false;
        uint8_t return_code = 0;
    };

    void reset() { state_ = State{}; }

    // The screen at the moment DOS starts the program: the prompt and the command
    // typed after it, the cursor at the start of the next line.
    void show_command_line(ConventionalMemory& memory, Vga& vga, std::string_view command);

    // Function 09h: the bytes before the first "$", as the console writes them; tabs
    // go to the next multiple of 8 columns. A text without "$" stops after 64 KiB.
    void print(ConventionalMemory& memory, Vga& vga, uint16_t segment, uint16_t offset);

    // Function 07h without its wait: the next character from the BIOS buffer, if any.
    // A key without a character gives 00h, and the next call its scan code.
    std::optional<uint8_t> read_key(ConventionalMemory& memory);

    // Function 4Ch.
    void exit(uint8_t return_code);

    bool exited() const { return state_.exited; }
    uint8_t return_code() const { return state_.return_code; }

private:
    void write(ConventionalMemory& memory, Vga& vga, uint8_t character);

    State state_;
};

}  // namespace retrace::pc
