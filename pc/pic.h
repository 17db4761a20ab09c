// The 8259A programmable interrupt controller, as the master of a PC.
//
// Port 20h: write ICW1 (bit 4 set) to start initialisation, OCW2 (bits 4-3 = 00b) for
//           end of interrupt, OCW3 (bits 4-3 = 01b) to choose what a read returns;
//           read the request register (IRR) or the in-service register (ISR).
// Port 21h: write the mask register (IMR), or ICW2-ICW4 during initialisation;
//           read the mask register.
// Fully nested priority: IRQ 0 highest, IRQ 7 lowest. A request is passed to the
// processor only when it is unmasked and no request of the same or a higher priority is
// in service; the processor's acknowledge moves it from IRR to ISR and yields the
// vector, the base from ICW2 plus the line (08h-0Fh on a PC). The slave controller of
// an AT is not modelled: nothing on it is used.
#pragma once

#include <array>
#include <cstdint>

namespace retrace::pc {

inline constexpr uint16_t kPicCommand = 0x20;
inline constexpr uint16_t kPicData = 0x21;
inline constexpr uint8_t kNonSpecificEoi = 0x20;

inline constexpr uint8_t kIrqTimer = 0;
inline constexpr uint8_t kIrqKeyboard = 1;

class Pic {
public:
    struct State {
        uint8_t request = 0;     // IRR
        uint8_t in_service = 0;  // ISR
        uint8_t mask = 0;        // IMR
        uint8_t vector_base = 0x08;
        bool read_in_service = false;  // OCW3: port 20h reads ISR instead of IRR
        // Initialisation words still expected after ICW1: 0 when none.
        uint8_t init_step = 0;
        bool expect_icw3 = false;
        bool expect_icw4 = false;
    };

    static constexpr std::array<uint16_t, 2> kPorts{kPicCommand, kPicData};

    Pic() { reset(); }

    // As the BIOS leaves it after power-on: vectors 08h-0Fh, IRQ 0, 1, 2 and 6 unmasked.
    void reset();

    uint8_t read(uint16_t port) const;
    void write(uint16_t port, uint8_t value);

    // An edge on an interrupt request line.
    void raise(uint8_t irq) { state_.request |= static_cast<uint8_t>(1u << irq); }

    // True when a request would interrupt a processor with interrupts enabled.
    bool deliverable() const {
        const uint8_t requests = state_.request & static_cast<uint8_t>(~state_.mask);
        return requests != 0 && highest(requests) < highest(state_.in_service);
    }
    // The processor's interrupt acknowledge: the highest deliverable request goes into
    // service; returns its vector. Only call when deliverable().
    uint8_t acknowledge();

    const State& state() const { return state_; }

private:
    // The line number of the highest-priority bit set; 8 when none is.
    static int highest(uint8_t bits) {
        for (int line = 0; line < 8; ++line) {
            if (bits & (1u << line)) return line;
        }
        return 8;
    }
    void end_of_interrupt(uint8_t command);

    State state_;
};

}  // namespace retrace::pc
