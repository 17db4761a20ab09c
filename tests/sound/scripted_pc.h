// A PC that writes down what the intro does to it and answers from a script: each
// frame_sync finds a retrace at once, port 40h gives the bytes of a chosen latched
// count, DOS function 07h the characters of a chosen sequence. The timer and menu
// tests read the log as the intro's exact sequence of port, interrupt-flag and driver
// operations.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/memory.h"
#include "platform/pc.h"

namespace retrace::sound_testing {

inline constexpr uint16_t kImageSegment = 0x2000;

class ScriptedPc final : public Pc {
public:
    // One operation: "cli", "sti", "out 43 36", "in 40", "palette", "print 2000:0042",
    // "key", "call 0 bx=0701 cx=0220 dx=3E80", ...
    std::vector<std::string> log;
    uint16_t latched_count = 0;
    std::deque<uint8_t> keys;
    std::vector<Registers> calls;

    uint8_t in(uint16_t port) override {
        log.push_back("in " + port_name(port));
        if (port == 0x3DA) return (retrace_reads_++ % 2) ? 0x08 : 0x00;
        if (port == 0x40) {
            const uint8_t byte = latch_high_ ? static_cast<uint8_t>(latched_count >> 8)
                                             : static_cast<uint8_t>(latched_count);
            latch_high_ = !latch_high_;
            return byte;
        }
        return 0xFF;
    }
    void out(uint16_t port, uint8_t value) override {
        log.push_back("out " + port_name(port) + " " + hex(value, 2));
    }
    void outs(uint16_t port, uint16_t, uint16_t, uint16_t) override {
        log.push_back(port == 0x3C9 ? "palette" : "outs " + port_name(port));
    }
    void cli() override { log.push_back("cli"); }
    void sti() override { log.push_back("sti"); }

    uint8_t read8(uint16_t segment, uint16_t offset) override {
        return memory_.peek8(segment, offset);
    }
    void write8(uint16_t segment, uint16_t offset, uint8_t value) override {
        memory_.poke8(segment, offset, value);
    }
    uint16_t peek16(uint16_t segment, uint16_t offset) override {
        return memory_.peek16(segment, offset);
    }
    void poke16(uint16_t segment, uint16_t offset, uint16_t value) override {
        memory_.poke16(segment, offset, value);
    }
    void copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment, uint16_t from_offset,
              uint16_t count) override {
        memory_.copy(to_segment, to_offset, from_segment, from_offset, count);
    }
    void fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) override {
        memory_.fill(segment, offset, value, count);
    }
    void fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) override {
        memory_.fill16(segment, offset, value, count);
    }

    uint16_t image_segment() override { return kImageSegment; }
    // Every handler the intro asks for gets the same place: the tests know only one.
    FarPtr handler_address(InterruptHandler) override { return {0x0300, kImageSegment}; }
    void bios_set_video_mode(uint8_t mode) override { log.push_back("mode " + hex(mode, 2)); }
    void bios_wait(uint32_t) override { log.push_back("wait"); }
    void dos_print(uint16_t segment, uint16_t offset) override {
        log.push_back("print " + hex(segment, 4) + ":" + hex(offset, 4));
    }
    uint8_t dos_read_key() override {
        log.push_back("key");
        if (keys.empty()) throw std::runtime_error("the menu read more keys than were typed");
        const uint8_t key = keys.front();
        keys.pop_front();
        return key;
    }
    void dos_exit(uint8_t) override { log.push_back("exit"); }
    void far_call(FarPtr entry, Registers& registers) override {
        log.push_back("call " + hex(entry.segment, 4) + ":" + hex(entry.offset, 4) +
                      " ax=" + hex(registers.ax, 4) + " bx=" + hex(registers.bx, 4) +
                      " cx=" + hex(registers.cx, 4) + " dx=" + hex(registers.dx, 4));
        calls.push_back(registers);
    }
    void checkpoint(Checkpoint, uint8_t) override {}

    static std::string hex(unsigned value, int digits) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string text(static_cast<size_t>(digits), '0');
        for (int i = digits - 1; i >= 0; --i, value >>= 4)
            text[static_cast<size_t>(i)] = kDigits[value & 0xF];
        return text;
    }

private:
    static std::string port_name(uint16_t port) { return hex(port, port > 0xFF ? 3 : 2); }

    pc::ConventionalMemory memory_;
    unsigned retrace_reads_ = 0;
    bool latch_high_ = false;
};

// The operations of one frame_sync as the scripted PC answers it.
inline const std::vector<std::string> kFrameSync = {"cli",        "in 3DA",  "in 3DA",
                                                    "out 3C8 00", "palette", "sti"};

}  // namespace retrace::sound_testing
