#include <libdeflate.h>
#include <zlib.h>

#include "host/trace/changing_bytes_crc.h"
#include "host/trace/pass_recorder.h"

namespace retrace::host {

// libdeflate's CRC-32 is zlib's, several times as fast: a traced run takes one of every
// pass's 64,000 framebuffer bytes.
uint32_t crc32_of(std::span<const uint8_t> bytes) {
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

Crc32Shift::Crc32Shift(size_t distance)
    : power_(static_cast<uint32_t>(crc32_combine_gen(static_cast<z_off_t>(distance)))) {}

uint32_t Crc32Shift::operator()(uint32_t crc) const {
    return static_cast<uint32_t>(crc32_combine_op(crc, 0, power_));
}

}  // namespace retrace::host
