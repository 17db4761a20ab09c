// The trace's CRC-32s in the browser build, which has neither zlib nor libdeflate.
#include "checksum/crc32.h"
#include "host/trace/pass_recorder.h"

namespace retrace::host {

uint32_t crc32_of(std::span<const uint8_t> bytes) {
    checksum::Crc32 crc;
    crc.add(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return crc.value();
}

}  // namespace retrace::host
