#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace retrace::pc::testing {
namespace {

struct HandlerLog {
    std::vector<Time> calls;
    std::vector<size_t> events_seen;  // machine events logged before each call
    int depth = 0;
    int deepest = 0;
    const Log* log = nullptr;
};
HandlerLog* handler_log = nullptr;

void note_call(Pc& pc) {
    handler_log->calls.push_back(static_cast<Machine&>(pc).now());
    handler_log->events_seen.push_back(handler_log->log ? handler_log->log->events.size() : 0);
}

void acknowledging_handler(Pc& pc) {
    note_call(pc);
    pc.in(0x60);
    pc.out(0x20, 0x20);
}

// Ends the interrupt first, then stays a while: a second key meanwhile must wait for
// the return, since the handler runs with interrupts disabled.
void slow_handler(Pc& pc) {
    note_call(pc);
    handler_log->deepest = std::max(handler_log->deepest, ++handler_log->depth);
    pc.in(0x60);
    pc.out(0x20, 0x20);
    for (int i = 0; i < 3'000; ++i) pc.in(0x61);
    --handler_log->depth;
}

void forgetful_handler(Pc& pc) {  // never ends its interrupt
    note_call(pc);
    pc.in(0x60);
}

class Interrupts : public MachineTest {
protected:
    Interrupts() {
        handlers_.log = &log_;
        handler_log = &handlers_;
    }
    ~Interrupts() override { handler_log = nullptr; }

    void install(InterruptHandler handler) {
        set_vector(machine_, 9, machine_.handler_address(handler));
    }
    void spend_microseconds(uint32_t microseconds) {
        const Time until = machine_.now() + from_microseconds(microseconds);
        while (machine_.now() < until) machine_.in(0x61);
    }
    HandlerLog handlers_;
};

TEST_F(Interrupts, RequestIsHeldWhileInterruptsAreDisabledAndServedAtSti) {
    install(acknowledging_handler);
    machine_.cli();
    machine_.key_down(machine_.now() + from_microseconds(100), Key{0x1E});
    spend_microseconds(5'000);
    EXPECT_TRUE(handlers_.calls.empty());
    EXPECT_EQ(machine_.in(0x20) & 0x02, 0x02);  // IRR holds IRQ 1
    const Time sti_at = machine_.now();
    machine_.sti();
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.calls[0], sti_at);
}

TEST_F(Interrupts, WithInterruptsEnabledTheHandlerRunsWhenTheAccessCompletes) {
    install(acknowledging_handler);
    const Time key_at = machine_.now() + from_microseconds(1'000) + kIoCycle / 3;
    machine_.key_down(key_at, Key{0x1E});
    spend_microseconds(3'000);
    // The make reaches the controller a serial byte time after the key, in mid-access.
    const Time arrival = key_at + kKeyboardByteTime;
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_GE(handlers_.calls[0], arrival);
    EXPECT_LE(handlers_.calls[0], arrival + kIoCycle);
}

TEST_F(Interrupts, SecondRequestWaitsForTheEndOfInterrupt) {
    install(forgetful_handler);
    const Time start = machine_.now();
    machine_.key_down(start, Key{0x1E});
    machine_.key_up(start + from_microseconds(100), Key{0x1E});
    spend_microseconds(10'000);
    EXPECT_EQ(handlers_.calls.size(), 1u);  // the break's request waits behind IRQ 1 in service
    machine_.out(0x20, 0x0B);               // OCW3: read the in-service register
    EXPECT_EQ(machine_.in(0x20), 0x02);
    machine_.out(0x20, 0x20);
    EXPECT_EQ(handlers_.calls.size(), 2u);
}

TEST_F(Interrupts, HandlerIsNotInterruptedByItsOwnLine) {
    install(slow_handler);
    const Time start = machine_.now();
    machine_.key_down(start, Key{0x1E});
    machine_.key_up(start + from_microseconds(100), Key{0x1E});
    spend_microseconds(10'000);
    ASSERT_EQ(handlers_.calls.size(), 2u);
    EXPECT_EQ(handlers_.deepest, 1);
    EXPECT_GE(handlers_.calls[1], handlers_.calls[0] + 3'000 * kIoCycle);
}

TEST_F(Interrupts, MaskedLineIsServedWhenUnmasked) {
    install(acknowledging_handler);
    EXPECT_EQ(machine_.in(0x21), 0xB8);
    machine_.out(0x21, 0xBA);
    machine_.key_down(machine_.now(), Key{0x1E});
    spend_microseconds(3'000);
    EXPECT_TRUE(handlers_.calls.empty());
    machine_.out(0x21, 0xB8);
    EXPECT_EQ(handlers_.calls.size(), 1u);
}

TEST_F(Interrupts, ReinitialisedControllerUsesItsNewVectorBase) {
    machine_.cli();
    machine_.out(0x20, 0x11);            // ICW1: edge triggered, cascade, ICW4 follows
    machine_.out(0x21, 0x50);            // ICW2: IRQ 0 at vector 50h
    machine_.out(0x21, 0x04);            // ICW3
    machine_.out(0x21, 0x01);            // ICW4: 8086 mode
    EXPECT_EQ(machine_.in(0x21), 0x00);  // initialisation clears the mask
    const FarPtr handler = machine_.handler_address(acknowledging_handler);
    machine_.poke16(0, 0x51 * 4, handler.offset);
    machine_.poke16(0, 0x51 * 4 + 2, handler.segment);
    machine_.key_down(machine_.now(), Key{0x1E});
    spend_microseconds(1'100);  // the make's serial time and a little more
    machine_.sti();
    EXPECT_EQ(handlers_.calls.size(), 1u);
}

TEST_F(Interrupts, HandlerAddressesAreSlotsOfTheImageSegment) {
    const FarPtr first = machine_.handler_address(acknowledging_handler);
    const FarPtr second = machine_.handler_address(slow_handler);
    EXPECT_EQ(first, (FarPtr{0x0300, machine_.image_segment()}));
    EXPECT_EQ(second, (FarPtr{0x0310, machine_.image_segment()}));
    EXPECT_EQ(machine_.handler_address(acknowledging_handler), first);
}

TEST_F(Interrupts, VectorToNoHandlerIsAMachineFault) {
    set_vector(machine_, 9, {0x5678, 0x1234});
    machine_.key_down(machine_.now(), Key{0x1E});
    try {
        spend_microseconds(1'000);
        FAIL() << "the interrupt went nowhere";
    } catch (const RunStopped& stopped) {
        const std::string message = stopped.what();
        EXPECT_NE(message.find("09h"), std::string::npos) << message;
        EXPECT_NE(message.find("1234:5678"), std::string::npos) << message;
    }
}

TEST_F(Interrupts, VectorChangeIsReportedOnceWhenComplete) {
    const FarPtr handler = machine_.handler_address(acknowledging_handler);
    const FarPtr bios{machine_.peek16(0, 0x24), machine_.peek16(0, 0x26)};
    set_vector(machine_, 9, handler);
    set_vector(machine_, 9, handler);  // the same again: no change
    set_vector(machine_, 9, bios);
    const auto vectors = log_.of_kind(MachineEvent::Kind::vector);
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[0].number, 9);
    EXPECT_EQ(vectors[0].pointer, handler);
    EXPECT_EQ(vectors[1].pointer, bios);
}

TEST_F(Interrupts, VectorWrittenWithInterruptsOnIsReportedBeforeItIsUsed) {
    const FarPtr handler = machine_.handler_address(acknowledging_handler);
    machine_.poke16(0, 0x24, handler.offset);
    machine_.poke16(0, 0x26, handler.segment);
    EXPECT_TRUE(log_.of_kind(MachineEvent::Kind::vector).empty());
    machine_.key_down(machine_.now(), Key{0x1E});
    spend_microseconds(1'100);  // the make's serial time and a little more
    ASSERT_EQ(handlers_.calls.size(), 1u);
    EXPECT_EQ(handlers_.events_seen[0], 1u);
    EXPECT_EQ(log_.of_kind(MachineEvent::Kind::vector).size(), 1u);
}

}  // namespace
}  // namespace retrace::pc::testing
