#include "pc/dos.h"

#include "pc/bios.h"

namespace retrace::pc {

namespace {
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kTextEnd = '$';
constexpr uint32_t kLongestText = 0x10000;
constexpr std::string_view kPrompt = "C:\\>";
}  // namespace

void Dos::write(ConventionalMemory& memory, Vga& vga, uint8_t character) {
    if (character != kTab) {
        bios::write_teletype(memory, vga, character);
        return;
    }
    do {
        bios::write_teletype(memory, vga, ' ');
    } while (bios::cursor_column(memory) % 8 != 0);
}

void Dos::show_command_line(ConventionalMemory& memory, Vga& vga, std::string_view command) {
    for (const char c : kPrompt) write(memory, vga, static_cast<uint8_t>(c));
    for (const char c : command) write(memory, vga, static_cast<uint8_t>(c));
    write(memory, vga, '\r');
    write(memory, vga, '\n');
}

void Dos::print(ConventionalMemory& memory, Vga& vga, uint16_t segment, uint16_t offset) {
    for (uint32_t i = 0; i < kLongestText; ++i) {
        const uint8_t character = memory.peek8(segment, static_cast<uint16_t>(offset + i));
        if (character == kTextEnd) return;
        write(memory, vga, character);
    }
}

std::optional<uint8_t> Dos::read_key(ConventionalMemory& memory) {
    if (state_.pending_scan) {
        const uint8_t scan = *state_.pending_scan;
        state_.pending_scan.reset();
        return scan;
    }
    const auto key = bios::take_key(memory);
    if (!key) return std::nullopt;
    const auto character = static_cast<uint8_t>(*key);
    if (character == 0x00) state_.pending_scan = static_cast<uint8_t>(*key >> 8);
    return character;
}

void Dos::exit(uint8_t return_code) {
    state_.exited = true;
    state_.return_code = return_code;
}

}  // namespace retrace::pc
