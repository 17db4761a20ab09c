// The trace's CRC-32s in the browser build, which has neither zlib nor libdeflate, and
// zlib's way of moving a CRC along (crc32_combine): multiplying polynomials over GF(2),
// bit-reflected as the CRC is.
#include "checksum/crc32.h"
#include "host/trace/changing_bytes_crc.h"
#include "host/trace/pass_recorder.h"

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

uint32_t crc32_of(std::span<const uint8_t> bytes) {
    checksum::Crc32 crc;
    crc.add(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return crc.value();
}

Crc32Shift::Crc32Shift(size_t distance) : power_(kOne) {
    uint32_t square = kOne >> 8;  // x^8: one byte
    for (; distance != 0; distance >>= 1, square = multiply(square, square)) {
        if (distance & 1) power_ = multiply(power_, square);
    }
}

uint32_t Crc32Shift::operator()(uint32_t crc) const { return multiply(power_, crc); }

}  // namespace retrace::host
