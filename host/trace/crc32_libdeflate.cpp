#include <libdeflate.h>

#include "host/trace/pass_recorder.h"

namespace retrace::host {

// libdeflate's CRC-32 is zlib's, several times as fast: a traced run takes one of every
// pass's 64,000 framebuffer bytes.
uint32_t crc32_of(std::span<const uint8_t> bytes) {
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

}  // namespace retrace::host
