// A Sound Blaster's digital sound processor (DSP) and what plays through it: 8-bit
// mono samples, fetched by the 8237 DMA controller's channel 1 from a ring in memory,
// auto-initialised so that the ring plays round and round, and the card's interrupt
// line on the 8259s. Written against retrace::Pc's ports and memory, as the intro is;
// every wait for the card is bounded, so a missing or silent card costs a moment, never
// a hang.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace retrace::dos {

class SoundBlaster {
public:
    explicit SoundBlaster(Pc& pc) : pc_(pc) {}

    // The card at `port` (220h), raising `irq` (7, 5 or 2: 2 arrives as the second
    // controller's line 9 on an AT, which the BIOS passes on as line 2's INT 0Ah).
    void use(uint16_t port, uint8_t irq) {
        port_ = port;
        irq_ = irq;
    }
    // Resets the DSP and waits for its answer; reads its version. False when no DSP
    // answers as one should, or one too old for auto-initialised transfers.
    bool reset();
    // Takes over the interrupt line, has the DSP raise it once and waits for it. False,
    // with the line given back, when it does not come: the card is set to another line.
    bool claim_interrupt_line();
    // Gives back the vector and the mask bits that claim_interrupt_line changed.
    void release_interrupt_line();

    // The rate the DSP will play at for `hz`: exactly `hz` with a DSP 4 or later, else
    // the nearest its time constant gives.
    uint16_t set_rate(uint16_t hz);
    void speaker(bool on);
    // Plays `bytes` bytes from segment:offset (below 64 KiB of physical memory's page
    // boundary) round and round; the DSP interrupts once a round.
    void start_ring(uint16_t segment, uint16_t offset, uint16_t bytes);
    // The offset in the ring the DMA controller fetches next.
    uint16_t ring_position();
    // Ends the transfer at once: the DSP halted and reset, the DMA channel masked.
    void stop_ring();

    // How many interrupts the card has raised since the line was claimed.
    uint16_t interrupts() const;

private:
    bool write(uint8_t value);
    bool read(uint8_t& value);

    Pc& pc_;
    uint16_t port_ = 0;
    uint8_t irq_ = 0;
    uint8_t version_major_ = 0;
    uint16_t ring_start_ = 0;
    uint16_t ring_bytes_ = 0;
    // What claim_interrupt_line changed, to give back.
    bool claimed_ = false;
    uint8_t vector_ = 0;
    FarPtr saved_vector_{};
    uint8_t master_bits_ = 0;  // mask bits of the first controller that it cleared
    uint8_t slave_bits_ = 0;   // and of the second
};

}  // namespace retrace::dos
