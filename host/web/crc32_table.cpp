// CRC-32 as zlib computes it, for the browser build, which has neither zlib nor
// libdeflate: the byte-at-a-time table form, fast enough for one framebuffer a pass,
// and zlib's way of moving a CRC along (crc32_combine), by multiplying polynomials
// over GF(2), bit-reflected as the CRC is.
#include <array>

#include "host/changing_bytes_crc.h"
#include "host/pass_recorder.h"

namespace host {
namespace {

constexpr std::array<uint32_t, 256> make_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = make_table();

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
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : bytes) crc = kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

Crc32Shift::Crc32Shift(size_t distance) : power_(kOne) {
    uint32_t square = kOne >> 8;  // x^8: one byte
    for (; distance != 0; distance >>= 1, square = multiply(square, square)) {
        if (distance & 1) power_ = multiply(power_, square);
    }
}

uint32_t Crc32Shift::operator()(uint32_t crc) const { return multiply(power_, crc); }

}  // namespace host
