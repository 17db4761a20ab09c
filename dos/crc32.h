// The DOS test build's CRC-32 (checksum/crc32.h), so that its figures compare with the
// emulated PC's trace.
#pragma once

#include "checksum/crc32.h"

namespace retrace::dos {

using checksum::Crc32;

}  // namespace retrace::dos
