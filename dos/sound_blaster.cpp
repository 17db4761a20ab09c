#include "dos/sound_blaster.h"

#include "dos/interrupt_vectors.h"

namespace retrace::dos {

namespace {

// The DSP's ports, from the card's base port.
constexpr uint16_t kReset = 0x6;
constexpr uint16_t kReadData = 0xA;
constexpr uint16_t kWrite = 0xC;       // command or data; bit 7 of a read: busy
constexpr uint16_t kReadStatus = 0xE;  // bit 7: data to read; a read acknowledges the interrupt

constexpr uint8_t kResetAnswer = 0xAA;
constexpr uint8_t kSetTimeConstant = 0x40;
constexpr uint8_t kSetOutputRate = 0x41;  // DSP 4 and later
constexpr uint8_t kSetBlockSize = 0x48;
constexpr uint8_t kAutoInitOutput8 = 0x1C;
constexpr uint8_t kHalt8 = 0xD0;
constexpr uint8_t kSpeakerOn = 0xD1;
constexpr uint8_t kSpeakerOff = 0xD3;
constexpr uint8_t kExitAutoInit8 = 0xDA;
constexpr uint8_t kVersion = 0xE1;
constexpr uint8_t kRaiseInterrupt8 = 0xF2;

// The 8237's channel 1 and its page register.
constexpr uint16_t kDmaAddress1 = 0x02;
constexpr uint16_t kDmaCount1 = 0x03;
constexpr uint16_t kDmaMask = 0x0A;
constexpr uint16_t kDmaMode = 0x0B;
constexpr uint16_t kDmaFlipFlop = 0x0C;
constexpr uint16_t kDmaPage1 = 0x83;
constexpr uint8_t kDmaChannel = 1;
constexpr uint8_t kMaskOn = 0x04;
// Single transfers, auto-initialised, read from memory to the card.
constexpr uint8_t kDmaModeAutoRead = 0x40 | 0x10 | 0x08;

constexpr uint16_t kMasterCommand = 0x20;
constexpr uint16_t kMasterMask = 0x21;
constexpr uint16_t kSlaveMask = 0xA1;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint8_t kCascadeLine = 2;
// A port whose read has no effect, for a delay of one bus cycle.
constexpr uint16_t kSystemControl = 0x61;

// Port reads a wait for the card may take, about 1 us each on the ISA bus: the DSP
// answers its reset within 100 us and takes a command within some.
constexpr uint16_t kWaitReads = 0xFFFF;

// What the interrupt handler needs, which reaches it through no argument.
struct LineState {
    uint16_t port = 0;
    volatile uint16_t interrupts = 0;
};
LineState line;

// The card's interrupt: acknowledged at the DSP and at the first controller, nothing
// else (line 9's BIOS handler has acknowledged the second).
void card_interrupt(Pc& pc) {
    pc.in(static_cast<uint16_t>(line.port + kReadStatus));
    pc.out(kMasterCommand, kEndOfInterrupt);
    line.interrupts = static_cast<uint16_t>(line.interrupts + 1);
}

}  // namespace

bool SoundBlaster::write(uint8_t value) {
    for (uint16_t i = 0; i < kWaitReads; ++i) {
        if ((pc_.in(static_cast<uint16_t>(port_ + kWrite)) & 0x80) == 0) {
            pc_.out(static_cast<uint16_t>(port_ + kWrite), value);
            return true;
        }
    }
    return false;
}

bool SoundBlaster::read(uint8_t& value) {
    for (uint16_t i = 0; i < kWaitReads; ++i) {
        if (pc_.in(static_cast<uint16_t>(port_ + kReadStatus)) & 0x80) {
            value = pc_.in(static_cast<uint16_t>(port_ + kReadData));
            return true;
        }
    }
    return false;
}

bool SoundBlaster::reset() {
    pc_.out(static_cast<uint16_t>(port_ + kReset), 1);
    // At least 3 us with the reset line up.
    for (int i = 0; i < 8; ++i) pc_.in(kSystemControl);
    pc_.out(static_cast<uint16_t>(port_ + kReset), 0);
    uint8_t answer = 0;
    if (!read(answer) || answer != kResetAnswer) return false;
    uint8_t minor = 0;
    if (!write(kVersion) || !read(version_major_) || !read(minor)) return false;
    // Auto-initialised transfers came with DSP 2.
    return version_major_ >= 2;
}

bool SoundBlaster::claim_interrupt_line() {
    line.port = port_;
    line.interrupts = 0;
    // Line 2 is the first controller's cascade on an AT: a card set to it raises the
    // second controller's line 9, whose BIOS handler acknowledges it there and passes it
    // on as INT 0Ah, the vector of line 2; DOSBox raises line 2 itself. INT 0Ah, with
    // the end of interrupt to the first controller alone, serves both.
    vector_ = static_cast<uint8_t>(0x08 + irq_);
    const FarPtr handler = pc_.handler_address(card_interrupt);
    pc_.cli();
    saved_vector_ = read_vector(pc_, vector_);
    write_vector(pc_, vector_, handler);
    const uint8_t master = pc_.in(kMasterMask);
    const uint8_t master_line = static_cast<uint8_t>(1u << irq_);
    master_bits_ = master & master_line;
    pc_.out(kMasterMask, static_cast<uint8_t>(master & ~master_line));
    if (irq_ == kCascadeLine) {
        const uint8_t slave = pc_.in(kSlaveMask);
        slave_bits_ = slave & 0x02;  // line 9
        pc_.out(kSlaveMask, static_cast<uint8_t>(slave & ~0x02));
    }
    pc_.sti();
    claimed_ = true;
    if (!write(kRaiseInterrupt8)) {
        release_interrupt_line();
        return false;
    }
    for (uint16_t i = 0; i < kWaitReads && line.interrupts == 0; ++i) pc_.in(kSystemControl);
    if (line.interrupts == 0) {
        release_interrupt_line();
        return false;
    }
    return true;
}

void SoundBlaster::release_interrupt_line() {
    if (!claimed_) return;
    claimed_ = false;
    pc_.cli();
    pc_.out(kMasterMask, static_cast<uint8_t>(pc_.in(kMasterMask) | master_bits_));
    if (irq_ == kCascadeLine)
        pc_.out(kSlaveMask, static_cast<uint8_t>(pc_.in(kSlaveMask) | slave_bits_));
    write_vector(pc_, vector_, saved_vector_);
    pc_.sti();
}

uint16_t SoundBlaster::interrupts() const { return line.interrupts; }

uint16_t SoundBlaster::set_rate(uint16_t hz) {
    if (version_major_ >= 4) {
        write(kSetOutputRate);
        write(static_cast<uint8_t>(hz >> 8));
        write(static_cast<uint8_t>(hz));
        return hz;
    }
    // The DSP divides 1 MHz by 256 minus the constant.
    const uint32_t divisor = (1'000'000u + hz / 2) / hz;
    const uint8_t constant = static_cast<uint8_t>(256 - divisor);
    write(kSetTimeConstant);
    write(constant);
    return static_cast<uint16_t>(1'000'000u / (256u - constant));
}

void SoundBlaster::speaker(bool on) { write(on ? kSpeakerOn : kSpeakerOff); }

void SoundBlaster::start_ring(uint16_t segment, uint16_t offset, uint16_t bytes) {
    const uint32_t physical = uint32_t{segment} * 16 + offset;
    ring_start_ = static_cast<uint16_t>(physical);
    ring_bytes_ = bytes;
    const uint16_t count = static_cast<uint16_t>(bytes - 1);
    pc_.out(kDmaMask, kMaskOn | kDmaChannel);
    pc_.out(kDmaFlipFlop, 0);
    pc_.out(kDmaMode, kDmaModeAutoRead | kDmaChannel);
    pc_.out(kDmaAddress1, static_cast<uint8_t>(physical));
    pc_.out(kDmaAddress1, static_cast<uint8_t>(physical >> 8));
    pc_.out(kDmaCount1, static_cast<uint8_t>(count));
    pc_.out(kDmaCount1, static_cast<uint8_t>(count >> 8));
    pc_.out(kDmaPage1, static_cast<uint8_t>(physical >> 16));
    pc_.out(kDmaMask, kDmaChannel);
    write(kSetBlockSize);
    write(static_cast<uint8_t>(count));
    write(static_cast<uint8_t>(count >> 8));
    write(kAutoInitOutput8);
}

uint16_t SoundBlaster::ring_position() {
    // The address moves on while it is read, a byte at a time: two reads that agree
    // in their high byte hold no carry between their halves.
    uint16_t address = 0;
    uint8_t high_before = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        pc_.out(kDmaFlipFlop, 0);
        const uint8_t low = pc_.in(kDmaAddress1);
        const uint8_t high = pc_.in(kDmaAddress1);
        address = static_cast<uint16_t>(high << 8 | low);
        if (attempt > 0 && high == high_before) break;
        high_before = high;
    }
    const auto position = static_cast<uint16_t>(address - ring_start_);
    return position < ring_bytes_ ? position : 0;
}

void SoundBlaster::stop_ring() {
    write(kHalt8);
    write(kExitAutoInit8);
    pc_.out(kDmaMask, kMaskOn | kDmaChannel);
    // A reset leaves the DSP as it was found, with no interrupt pending.
    reset();
}

}  // namespace retrace::dos
