// The log that the test build's sound driver keeps of the calls made to it
// (dos/call_log_driver.asm gives the layout), read back from the bytes of the driver's
// place as a DOS program left them in a file.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

namespace retrace::dos_test {

// One entry: a call as the caller made it, and how many times in a row.
struct LoggedCall {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = 0;        // the direction flag (0400h) alone
    uint16_t driver_word = 0;  // the word at offset 000Ch of the driver's segment
    uint16_t count = 0;
    bool operator==(const LoggedCall&) const = default;
};

// As the tests print it: registers and count in hexadecimal.
void PrintTo(const LoggedCall& call, std::ostream* out);

struct CallLog {
    std::vector<LoggedCall> entries;
    uint16_t capacity = 0;  // entries the place holds
    uint32_t lost = 0;      // calls made once it was full
};

inline constexpr uint16_t kDirectionFlag = 0x0400;

// Throws std::runtime_error when the bytes are not a logging driver's place: the wrong
// size, no signature, a log header that does not fit.
CallLog read_call_log(std::span<const uint8_t> place);

}  // namespace retrace::dos_test
