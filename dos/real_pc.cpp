#include "dos/real_pc.h"

#include "dos/services.h"

namespace retrace::dos {

namespace {

constexpr uint16_t kEndOfSegment = 0xFFFF;

// FS is the segment register no compiled code uses, so far reads and writes load it
// and need not restore it; the interrupt entries save it for the code they interrupt.
uint8_t far_read8(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "rm"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

void far_write8(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                 :
                 : "rm"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
                 : "memory");
}

uint16_t far_read16(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value)
                 : "rm"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

void far_write16(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)"
                 :
                 : "rm"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
                 : "memory");
}

// The string instructions below use 16-bit addresses (SI, DI, CX), so their offsets
// wrap within the segment exactly as the Memory interface says. ES is the compiled
// code's copy of DS: it is set for the instruction and put back.
void rep_stosw(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
    uint16_t saved_es;
    asm volatile(
        "movw %%es, %w0\n\t"
        "movw %w4, %%es\n\t"
        "rep stosw %%ax, %%es:(%%di)\n\t"
        "movw %w0, %%es"
        : "=&r"(saved_es), "+D"(offset), "+c"(count)
        : "a"(value), "rm"(segment)
        : "memory");
}

// The entries of interrupt_entries.asm: their offsets in the program's segment, and
// what each is bound to. The table is the one link from the fixed entry code to a
// handler and its machine, the way a vector links an interrupt to its code.
constexpr uint16_t kInterruptEntries = 4;  // as interrupt_entries.asm assembles them

struct InterruptBinding {
    InterruptHandler handler = nullptr;
    Pc* pc = nullptr;
};

InterruptBinding interrupt_bindings[kInterruptEntries];

const char kNoEntryLeft[] = "RETRACE: no interrupt entry left\r\n$";

// The six descriptors (48 bytes) that INT 15h function 87h reads at ES:SI, all zero.
const uint8_t kNullBlockMove[48] = {};

}  // namespace

extern "C" const uint16_t dos_interrupt_entries[kInterruptEntries];
extern "C" void dos_far_call(retrace::FarPtr entry, const retrace::Registers* registers);

// Called by every interrupt entry with its number, on the entries' own stack.
extern "C" void dos_dispatch_interrupt(uint32_t entry) {
    const InterruptBinding& binding = interrupt_bindings[entry];
    binding.handler(*binding.pc);
}

RealPc::RealPc(const ProgramSegments& segments) : segments_(segments) {}

uint8_t RealPc::in(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

void RealPc::out(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

void RealPc::outs(uint16_t port, uint16_t segment, uint16_t offset, uint16_t count) {
    asm volatile(
        "movw %w3, %%fs\n\t"
        "rep outsb %%fs:(%%si), (%%dx)"
        : "+S"(offset), "+c"(count)
        : "d"(port), "rm"(segment)
        : "memory");
}

void RealPc::cli() { asm volatile("cli" : : : "memory"); }

void RealPc::sti() { asm volatile("sti" : : : "memory"); }

uint8_t RealPc::read8(uint16_t segment, uint16_t offset) { return far_read8(segment, offset); }

void RealPc::write8(uint16_t segment, uint16_t offset, uint8_t value) {
    far_write8(segment, offset, value);
}

// A word at offset FFFFh would run past the segment, which a 386 faults on in real
// mode: its high byte comes from offset 0, as the Memory interface wraps it.
uint16_t RealPc::peek16(uint16_t segment, uint16_t offset) {
    if (offset == kEndOfSegment) {
        return static_cast<uint16_t>(far_read8(segment, offset) | far_read8(segment, 0) << 8);
    }
    return far_read16(segment, offset);
}

void RealPc::poke16(uint16_t segment, uint16_t offset, uint16_t value) {
    if (offset == kEndOfSegment) {
        far_write8(segment, offset, static_cast<uint8_t>(value));
        far_write8(segment, 0, static_cast<uint8_t>(value >> 8));
        return;
    }
    far_write16(segment, offset, value);
}

void RealPc::copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment,
                  uint16_t from_offset, uint16_t count) {
    uint16_t saved_es;
    asm volatile(
        "movw %%es, %w0\n\t"
        "movw %w4, %%fs\n\t"
        "movw %w5, %%es\n\t"
        "rep movsb %%fs:(%%si), %%es:(%%di)\n\t"
        "movw %w0, %%es"
        : "=&r"(saved_es), "+S"(from_offset), "+D"(to_offset), "+c"(count)
        : "rm"(from_segment), "rm"(to_segment)
        : "memory");
}

void RealPc::fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) {
    uint16_t saved_es;
    asm volatile(
        "movw %%es, %w0\n\t"
        "movw %w4, %%es\n\t"
        "rep stosb %%al, %%es:(%%di)\n\t"
        "movw %w0, %%es"
        : "=&r"(saved_es), "+D"(offset), "+c"(count)
        : "a"(value), "rm"(segment)
        : "memory");
}

// REP STOSW as far as whole words fit below the end of the segment; a word that would
// straddle it goes byte by byte, and the rest carries on from offset 1.
void RealPc::fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
    while (count != 0) {
        if (offset == kEndOfSegment) {
            poke16(segment, offset, value);
            offset = 1;
            --count;
            continue;
        }
        const uint32_t words_to_end = (0x10000u - offset) / 2;
        const auto run = static_cast<uint16_t>(count < words_to_end ? count : words_to_end);
        rep_stosw(segment, offset, value, run);
        offset = static_cast<uint16_t>(offset + run * 2);
        count = static_cast<uint16_t>(count - run);
    }
}

uint16_t RealPc::image_segment() { return segments_.image; }

FarPtr RealPc::handler_address(InterruptHandler handler) {
    for (uint16_t entry = 0; entry < kInterruptEntries; ++entry) {
        InterruptBinding& binding = interrupt_bindings[entry];
        if (binding.handler == nullptr) {
            binding.pc = this;
            binding.handler = handler;
        }
        if (binding.handler == handler && binding.pc == this) {
            return {dos_interrupt_entries[entry], segments_.program};
        }
    }
    // The intro has two handlers; a build that asked for more than there are entries
    // cannot run, and ends before any vector points at nothing.
    dos_print(segments_.program, offset_of(kNoEntryLeft));
    dos_exit(0xFF);
    return {};
}

void RealPc::bios_set_video_mode(uint8_t mode) {
    ServiceRegisters registers{.ax = mode, .segment = segments_.program};
    call_service<kBiosVideo>(registers);
}

void RealPc::bios_wait(uint32_t microseconds) {
    // ES:SI points at a descriptor table of zeros, which a BIOS that runs on into
    // function 87h (block move) after the wait, as DOSBox 0.74 does, takes as a copy
    // from linear address 0 onto itself: nothing changes. A BIOS that only waits
    // ignores it.
    ServiceRegisters registers{.ax = 0x8600,
                               .cx = static_cast<uint16_t>(microseconds >> 16),
                               .dx = static_cast<uint16_t>(microseconds),
                               .si = offset_of(kNullBlockMove),
                               .segment = segments_.program};
    call_service<kBiosSystem>(registers);
}

void RealPc::dos_print(uint16_t segment, uint16_t offset) {
    ServiceRegisters registers{.ax = 0x0900, .dx = offset, .segment = segment};
    call_service<kDosFunction>(registers);
}

uint8_t RealPc::dos_read_key() {
    ServiceRegisters registers{.ax = 0x0700, .segment = segments_.program};
    call_service<kDosFunction>(registers);
    return static_cast<uint8_t>(registers.ax);
}

void RealPc::dos_exit(uint8_t return_code) {
    ServiceRegisters registers{.ax = static_cast<uint16_t>(0x4C00 | return_code),
                               .segment = segments_.program};
    call_service<kDosFunction>(registers);
}

bool RealPc::driver_present(uint16_t segment) {
    for (uint16_t i = 0; i < sizeof kDriverSignature; ++i) {
        if (far_read8(segment, i) != kDriverSignature[i]) return false;
    }
    return true;
}

void RealPc::far_call(FarPtr entry, Registers& registers) {
    if (!driver_present(entry.segment)) return;
    dos_far_call(entry, &registers);
}

void RealPc::checkpoint(Checkpoint, uint8_t) {}

}  // namespace retrace::dos
