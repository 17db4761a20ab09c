// What the compiler calls on its own in a freestanding build: the block operations
// it emits for copies and initialisers, and the C++ runtime hooks. Compiled with
// -fno-builtin, so these loops are not turned back into calls to themselves.
#include <cstddef>
#include <cstdint>

#include "dos/services.h"

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    while (count--) *d++ = *s++;
    return to;
}

void* memmove(void* to, const void* from, size_t count) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    if (d < s) {
        while (count--) *d++ = *s++;
    } else {
        while (count--) d[count] = s[count];
    }
    return to;
}

void* memset(void* to, int value, size_t count) {
    auto* d = static_cast<unsigned char*>(to);
    while (count--) *d++ = static_cast<unsigned char>(value);
    return to;
}

int memcmp(const void* a, const void* b, size_t count) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (; count != 0; --count, ++x, ++y) {
        if (*x != *y) return *x < *y ? -1 : 1;
    }
    return 0;
}

// The program ends through DOS and never runs static destructors.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }

// A pure virtual function called: a fault in the build, reported in one line.
void __cxa_pure_virtual() {
    static const char message[] = "RETRACE: pure virtual function called\r\n$";
    retrace::dos::ServiceRegisters print{.ax = 0x0900,
                                         .dx = retrace::dos::offset_of(message),
                                         .segment = retrace::dos::data_segment()};
    retrace::dos::call_service<retrace::dos::kDosFunction>(print);
    retrace::dos::ServiceRegisters exit{.ax = 0x4CFF, .segment = retrace::dos::data_segment()};
    retrace::dos::call_service<retrace::dos::kDosFunction>(exit);
    for (;;) {
    }
}

}  // extern "C"

// Nothing is allocated, so nothing is freed; virtual destructors still refer to these.
void operator delete(void*) noexcept {}
void operator delete(void*, size_t) noexcept {}
