// zlib's way of moving a CRC along (crc32_combine), in the program and the page alike:
// multiplying polynomials over GF(2), bit-reflected as the CRC is. A pass's few moves
// cost nothing beside its CRCs, and the program maps no zlib for them.
#include "host/trace/changing_bytes_crc.h"

namespace retrace::host {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr uint32_t kOne = 0x80000000u;  // x^0, bit-reflected

// a times b modulo the polynomial.
uint32_t multiply(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t bit = kOne; bit != 0; bit >>= 1) {
        if (a & bit) product ^= b;
        b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

}  // namespace

Crc32Shift::Crc32Shift(size_t distance) : power_(kOne) {
    uint32_t square = kOne >> 8;  // x^8: one byte
    for (; distance != 0; distance >>= 1, square = multiply(square, square)) {
        if (distance & 1) power_ = multiply(power_, square);
    }
}

uint32_t Crc32Shift::operator()(uint32_t crc) const { return multiply(power_, crc); }

}  // namespace retrace::host
