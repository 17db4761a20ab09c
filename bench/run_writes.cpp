// The bytes the stored run writes (Space pressed as soon as it is polled, as in
// bench/intro_bench), counted through a retrace::Pc between the intro and the machine:
// what intro_bench's memcpy anchor copies (--run-writes=N).
#include <cstdint>
#include <cstdio>

#include "bench/space_at_first_poll.h"
#include "image/embedded_image.h"
#include "model/flags.h"
#include "pc/machine.h"
#include "runner/intro.h"

namespace {

// The machine as the intro sees it, counting the bytes the intro writes: to memory
// (byte and word stores, block copies and fills) and to ports (the palette uploads).
class WriteCounter final : public retrace::Pc {
public:
    explicit WriteCounter(retrace::pc::Machine& machine) : machine_(machine) {}
    uint64_t bytes = 0;

    uint8_t in(uint16_t port) override { return machine_.in(port); }
    void out(uint16_t port, uint8_t value) override {
        ++bytes;
        machine_.out(port, value);
    }
    void outs(uint16_t port, uint16_t segment, uint16_t offset, uint16_t count) override {
        bytes += count;
        machine_.outs(port, segment, offset, count);
    }
    void cli() override { machine_.cli(); }
    void sti() override { machine_.sti(); }
    uint8_t read8(uint16_t segment, uint16_t offset) override {
        return machine_.peek8(segment, offset);
    }
    void write8(uint16_t segment, uint16_t offset, uint8_t value) override {
        ++bytes;
        machine_.poke8(segment, offset, value);
    }
    uint16_t peek16(uint16_t segment, uint16_t offset) override {
        return machine_.peek16(segment, offset);
    }
    void poke16(uint16_t segment, uint16_t offset, uint16_t value) override {
        bytes += 2;
        machine_.poke16(segment, offset, value);
    }
    void copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment, uint16_t from_offset,
              uint16_t count) override {
        bytes += count;
        machine_.copy(to_segment, to_offset, from_segment, from_offset, count);
    }
    void fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) override {
        bytes += count;
        machine_.fill(segment, offset, value, count);
    }
    void fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) override {
        bytes += 2 * uint64_t{count};
        machine_.fill16(segment, offset, value, count);
    }
    uint16_t image_segment() override { return machine_.image_segment(); }
    retrace::FarPtr handler_address(retrace::InterruptHandler handler) override {
        return machine_.handler_address(handler);
    }
    void bios_set_video_mode(uint8_t mode) override { machine_.bios_set_video_mode(mode); }
    void bios_wait(uint32_t microseconds) override { machine_.bios_wait(microseconds); }
    void dos_print(uint16_t segment, uint16_t offset) override {
        machine_.dos_print(segment, offset);
    }
    uint8_t dos_read_key() override { return machine_.dos_read_key(); }
    void dos_exit(uint8_t return_code) override { machine_.dos_exit(return_code); }
    void far_call(retrace::FarPtr entry, retrace::Registers& registers) override {
        machine_.far_call(entry, registers);
    }
    void checkpoint(retrace::Checkpoint what, uint8_t value) override {
        machine_.checkpoint(what, value);
    }

private:
    retrace::pc::Machine& machine_;
};

}  // namespace

// The handlers the machine calls write a few bytes more, left out.
int main() {
    retrace::pc::Machine machine(retrace::pc::MachineConfig{}, retrace::image::embedded_image());
    retrace::bench::SpaceAtFirstPoll space;
    machine.add_observer(&space);
    WriteCounter counter(machine);
    retrace::run_intro(counter);
    std::printf("%llu\n", static_cast<unsigned long long>(counter.bytes));
    return 0;
}
