// BIOS and DOS services through their software interrupts, for code compiled to run in
// real mode (or V86 mode) on a 386. A service may change any general register and,
// for all this code assumes, DS and ES: both are saved, and the register outputs say
// which general registers the compiler must take as changed.
#pragma once

#include <cstdint>

namespace retrace::dos {

inline constexpr uint8_t kBiosVideo = 0x10;
inline constexpr uint8_t kBiosSystem = 0x15;
inline constexpr uint8_t kDosFunction = 0x21;

// What a service takes and gives back: AX, BX, CX, DX, SI and a segment in; AX, BX,
// CX, DX and the carry flag, which DOS sets on an error, out. The segment goes into
// both DS and ES, where the services take their far pointers.
struct ServiceRegisters {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0;
    uint16_t segment = 0;
    bool carry = false;
};

template <uint8_t Vector>
inline void call_service(ServiceRegisters& registers) {
    uint32_t ax = registers.ax, bx = registers.bx, cx = registers.cx, dx = registers.dx;
    uint32_t si = registers.si;
    // In: the segment; out: 0, or all ones when the carry is set.
    uint32_t segment_then_carry = registers.segment;
    // EBP may be the frame pointer, so it is saved by hand; the carry is read after
    // the pops, which leave the flags alone.
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "movw %w[segment], %%ds\n\t"
        "movw %w[segment], %%es\n\t"
        "int %[vector]\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popl %%ebp\n\t"
        "sbbl %[segment], %[segment]"
        : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), [segment] "+D"(segment_then_carry)
        : [vector] "i"(Vector)
        : "memory", "cc");
    registers.ax = static_cast<uint16_t>(ax);
    registers.bx = static_cast<uint16_t>(bx);
    registers.cx = static_cast<uint16_t>(cx);
    registers.dx = static_cast<uint16_t>(dx);
    registers.carry = segment_then_carry != 0;
}

// The offset of the program's own data in its segment, as a service takes it in DX or
// SI: a pointer in the compiled code is that offset.
inline uint16_t offset_of(const void* data) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
}

// DS as the program runs: the program's own segment.
inline uint16_t data_segment() {
    uint16_t ds;
    asm volatile("movw %%ds, %0" : "=rm"(ds));
    return ds;
}

}  // namespace retrace::dos
