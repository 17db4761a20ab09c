// A polling loop gives the same reads at the same times whether the machine carries
// out every poll or jumps to the last one before a change.
#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "tests/case_name.h"

namespace retrace::pc::testing {
namespace {

struct Seen {
    Time at;
    uint16_t port;
    uint8_t value;
    bool operator==(const Seen&) const = default;
};

struct Outcome {
    std::vector<Seen> seen;  // every read whose value differs from the port's last read
    std::vector<Time> interrupts;
    std::vector<uint64_t> refresh_numbers;
    std::vector<Time> refresh_times;
    Time end = 0;
    std::string stopped;
};

std::vector<Time>* interrupt_times = nullptr;

// The intro's keyboard handler: read the key, acknowledge it, end the interrupt.
void discard_key(Pc& pc) {
    if (interrupt_times) interrupt_times->push_back(static_cast<Machine&>(pc).now());
    pc.in(0x60);
    const uint8_t port_b = pc.in(0x61);
    pc.out(0x61, port_b | 0x80);
    pc.out(0x61, port_b);
    pc.out(0x20, 0x20);
}

class Reader {
public:
    explicit Reader(Machine& machine, Outcome& run) : machine_(machine), run_(run) {}
    uint8_t in(uint16_t port) {
        const Time at = machine_.now();
        const uint8_t value = machine_.in(port);
        int& last = port == 0x60 ? last_60_ : last_3da_;
        if (value != last) run_.seen.push_back({at, port, value});
        last = value;
        return value;
    }

private:
    Machine& machine_;
    Outcome& run_;
    int last_60_ = -1;
    int last_3da_ = -1;
};

using Program = void (*)(Machine&, Reader&);

Outcome run_program(Program program, bool skipping, Time limit = kNever) {
    Machine machine(MachineConfig{}, blank_image());
    machine.set_poll_skipping(skipping);
    Log log;
    machine.add_observer(&log);
    machine.set_time_limit(limit);
    Outcome result;
    interrupt_times = &result.interrupts;
    Reader reader(machine, result);
    try {
        program(machine, reader);
    } catch (const RunStopped& stopped) {
        result.stopped = stopped.what();
    }
    interrupt_times = nullptr;
    result.end = machine.now();
    for (const auto& refresh : log.refreshes) {
        result.refresh_numbers.push_back(refresh.number);
        result.refresh_times.push_back(refresh.at);
    }
    return result;
}

void install_discard(Machine& machine) {
    set_vector(machine, 9, machine.handler_address(discard_key));
}

void frame_sync_with(Machine& machine, Reader& reader) {
    machine.cli();
    while (reader.in(0x3DA) & 0x08) {
    }
    while (!(reader.in(0x3DA) & 0x08)) {
    }
    machine.out(0x3C8, 0);
    machine.outs(0x3C9, machine.image_segment(), kPaletteOffset, 768);
    machine.sti();
}

// Frames of the intro's loop: a key comes and goes while the steps run and while
// frame_sync holds interrupts off.
void frames_with_keys(Machine& machine, Reader& reader) {
    machine.bios_set_video_mode(0x13);
    install_discard(machine);
    const Time start = machine.now();
    machine.key_down(start + from_microseconds(20'000), Key{0x1E});
    machine.key_up(start + from_microseconds(31'000), Key{0x1E});
    machine.key_down(start + from_microseconds(40'000), Key{0x48, true});
    machine.key_up(start + from_microseconds(40'500), Key{0x48, true});
    for (int frame = 0; frame < 6; ++frame) {
        for (int i = 0; i < 300; ++i) machine.poke8(0xA000, static_cast<uint16_t>(i), 1);
        reader.in(0x60);
        frame_sync_with(machine, reader);
    }
}

// The exit screen's Space wait: 60h in a tight loop with a memory read between polls,
// while typematic repeats other keys and the handler takes every byte.
void space_wait(Machine& machine, Reader& reader) {
    install_discard(machine);
    const Time start = machine.now();
    machine.key_down(start + from_microseconds(10'000), Key{0x1C});
    machine.key_up(start + from_microseconds(1'200'000), Key{0x1C});
    machine.key_down(start + from_microseconds(1'300'000), kSpace);
    do {
        if (reader.in(0x60) == 0x39) machine.poke8(machine.image_segment(), 0x024A, 0x40);
    } while (!(machine.peek8(machine.image_segment(), 0x024A) & 0x40));
}

// Keys that arrive exactly when a poll reads: the handler runs first, then the poll.
void keys_on_the_poll_lattice(Machine& machine, Reader& reader) {
    install_discard(machine);
    const Time start = machine.now();
    machine.key_down(start + 1'000 * kIoCycle, Key{0x1E});
    machine.key_up(start + 5'000 * kIoCycle, Key{0x1E});
    machine.key_down(start + 9'000 * kIoCycle, kSpace);
    while (reader.in(0x60) != 0x39) {
    }
}

// The same wait with interrupts off: nothing reads the port but the loop.
void space_wait_interrupts_off(Machine& machine, Reader& reader) {
    machine.cli();
    const Time start = machine.now();
    machine.key_down(start + from_microseconds(5'000), Key{0x2A});
    machine.key_down(start + from_microseconds(5'000), Key{0x1E});
    machine.key_up(start + from_microseconds(9'000), Key{0x1E});
    machine.key_down(start + from_microseconds(30'000), kSpace);
    while (reader.in(0x60) != 0x39) {
    }
}

void poll_forever(Machine&, Reader& reader) {
    for (;;) reader.in(0x3DA);
}

struct ProgramCase {
    const char* name;
    Program program;
    Time limit;
};

class PollSkipping : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(PollSkipping, GivesTheReadsAndTimesOfPlainPolling) {
    const ProgramCase& c = GetParam();
    const Outcome plain = run_program(c.program, false, c.limit);
    const Outcome skipped = run_program(c.program, true, c.limit);
    ASSERT_FALSE(plain.seen.empty());
    ASSERT_EQ(plain.seen.size(), skipped.seen.size());
    for (size_t i = 0; i < plain.seen.size(); ++i) {
        EXPECT_EQ(plain.seen[i], skipped.seen[i])
            << "read change " << i << " of port " << std::hex << plain.seen[i].port << " at cycle "
            << cycles(plain.seen[i].at);
    }
    EXPECT_EQ(plain.interrupts, skipped.interrupts);
    EXPECT_EQ(plain.refresh_numbers, skipped.refresh_numbers);
    EXPECT_EQ(plain.refresh_times, skipped.refresh_times);
    EXPECT_EQ(plain.end, skipped.end);
    EXPECT_EQ(plain.stopped, skipped.stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, PollSkipping,
    ::testing::Values(ProgramCase{"frames_with_keys", frames_with_keys, kNever},
                      ProgramCase{"space_wait", space_wait, kNever},
                      ProgramCase{"space_wait_interrupts_off", space_wait_interrupts_off, kNever},
                      ProgramCase{"keys_on_the_poll_lattice", keys_on_the_poll_lattice, kNever},
                      ProgramCase{"poll_until_the_time_limit", poll_forever,
                                  from_microseconds(40'000)}),
    testing_support::CaseName());

TEST(PollSkippingScenes, EachSceneSeesWhatItWaitsFor) {
    const Outcome frames = run_program(frames_with_keys, true);
    EXPECT_EQ(frames.interrupts.size(), 6u);  // make, break, and E0h before each of the other key's
    const Outcome wait = run_program(space_wait, true);
    ASSERT_FALSE(wait.seen.empty());
    EXPECT_EQ(wait.seen.back().value, 0x39);
    // Enter's make, repeats from 0.5 s every 91.7 ms until it comes up at 1.19 s (8),
    // its break, then Space.
    EXPECT_EQ(wait.interrupts.size(), 1u + 8u + 1u + 1u);
    const Outcome off = run_program(space_wait_interrupts_off, true);
    EXPECT_TRUE(off.interrupts.empty());
    ASSERT_EQ(off.seen.size(), 5u);
    EXPECT_EQ(off.seen[1].value, 0x2A);
    EXPECT_EQ(off.seen[2].value, 0x1E);
    EXPECT_EQ(off.seen[3].value, 0x9E);
}

// Between two equal reads of 3DAh, a memory read lets the poll go on, so the second read
// moves to the last poll before the status changes; a write of any width, or a block,
// breaks it off, so the second read comes one cycle after the first. Each poll after the
// first shows that a write breaks off a poll begun after the writes before it.
TEST(PollSkippingScenes, AWriteBetweenPollsBreaksThePollOffAReadDoesNot) {
    struct Between {
        const char* name;
        void (*access)(Machine&);
        bool breaks_off;
    };
    const Between cases[] = {
        {"peek8", [](Machine& m) { m.peek8(0x1000, 0); }, false},
        {"peek16", [](Machine& m) { m.peek16(0x1000, 0); }, false},
        {"poke8", [](Machine& m) { m.poke8(0x1000, 0, 1); }, true},
        {"poke16", [](Machine& m) { m.poke16(0x1000, 0, 0x0101); }, true},
        {"copy", [](Machine& m) { m.copy(0x1000, 0x100, 0x1000, 0, 16); }, true},
        {"fill", [](Machine& m) { m.fill(0x1000, 0, 1, 16); }, true},
        {"fill16", [](Machine& m) { m.fill16(0x1000, 0, 0x0101, 8); }, true},
    };
    for (const Between& between : cases) {
        SCOPED_TRACE(between.name);
        Machine machine(MachineConfig{}, blank_image());
        for (int poll = 0; poll < 3; ++poll) {
            machine.bios_wait(1'000);
            const Time start = machine.now();
            const uint8_t first = machine.in(0x3DA);
            between.access(machine);
            EXPECT_EQ(machine.in(0x3DA), first);
            if (between.breaks_off) {
                EXPECT_EQ(machine.now() - start, 2 * kIoCycle);
            } else {
                EXPECT_GT(machine.now() - start, 2 * kIoCycle);
            }
        }
    }
}

}  // namespace
}  // namespace retrace::pc::testing
