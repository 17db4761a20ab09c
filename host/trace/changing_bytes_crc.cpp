#include "host/trace/changing_bytes_crc.h"

#include <algorithm>
#include <cstring>

#include "host/trace/pass_recorder.h"

namespace retrace::host {

uint32_t ChangingBytesCrc::operator()(std::span<const uint8_t> bytes) {
    if (bytes.size() != last_.size() || shifts_.empty()) {
        start(bytes);
    } else {
        for (size_t row = 0, at = 0; at < bytes.size(); ++row, at += kBlockBytes) {
            const size_t length = std::min(kBlockBytes, bytes.size() - at);
            if (std::memcmp(bytes.data() + at, last_.data() + at, length) == 0) continue;
            std::memcpy(last_.data() + at, bytes.data() + at, length);
            parts_[row] = shifts_[row](crc32_of(bytes.subspan(at, length)));
        }
    }
    uint32_t crc = 0;
    for (const uint32_t part : parts_) crc ^= part;
    return crc;
}

void ChangingBytesCrc::start(std::span<const uint8_t> bytes) {
    last_.assign(bytes.begin(), bytes.end());
    parts_.clear();
    shifts_.clear();
    for (size_t at = 0; at < bytes.size(); at += kBlockBytes) {
        const size_t length = std::min(kBlockBytes, bytes.size() - at);
        shifts_.emplace_back(bytes.size() - at - length);
        parts_.push_back(shifts_.back()(crc32_of(bytes.subspan(at, length))));
    }
}

}  // namespace retrace::host
