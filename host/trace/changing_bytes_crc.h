// The CRC-32 of a block of bytes that is taken again and again while only parts of it
// change, as the framebuffer is at the end of every pass: the block is kept as it was
// at the last call, and only the rows that differ from it are read into the CRC again.
// A row's CRC moved to its place in the block (zlib's crc32_combine) is what it adds
// to the block's CRC, so the block's CRC is those parts exclusive-ored together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace retrace::host {

// What a CRC-32 of some bytes becomes as the CRC's part in a longer run of bytes, when
// `distance` more bytes follow them: crc32_combine(crc, crc32(those bytes), distance)
// without the second CRC, precomputed for one distance.
class Crc32Shift {
public:
    explicit Crc32Shift(size_t distance);
    uint32_t operator()(uint32_t crc) const;

private:
    uint32_t power_;  // x^(8 distance) modulo the CRC's polynomial
};

class ChangingBytesCrc {
public:
    // Rows of this many bytes are compared and read again whole.
    static constexpr size_t kBlockBytes = 4000;

    // The CRC-32 of the bytes, as crc32_of gives it.
    uint32_t operator()(std::span<const uint8_t> bytes);

private:
    void start(std::span<const uint8_t> bytes);

    std::vector<uint8_t> last_;       // the bytes at the last call
    std::vector<uint32_t> parts_;     // each row's CRC moved to its place
    std::vector<Crc32Shift> shifts_;  // for each row, by the bytes after it
};

}  // namespace retrace::host
