// CRC-32 as zlib and PNG compute it (reflected polynomial EDB88320h, initial and final
// value all ones), for the builds that have neither zlib nor libdeflate: the DOS test
// build and the page. The byte-at-a-time table form, fast enough for one framebuffer a
// pass. Plain freestanding C++: the same header builds for DOS, the browser and the
// host's tests.
#pragma once

#include <cstdint>

namespace retrace::checksum {

namespace crc32_detail {

struct Table {
    uint32_t entries[256];
};

constexpr Table make_table() {
    Table table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table.entries[n] = c;
    }
    return table;
}

inline constexpr Table kTable = make_table();

}  // namespace crc32_detail

// Bytes added in any number of pieces give the CRC of them all.
class Crc32 {
public:
    void add(const uint8_t* bytes, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            state_ = crc32_detail::kTable.entries[(state_ ^ bytes[i]) & 0xFF] ^ (state_ >> 8);
        }
    }
    uint32_t value() const { return ~state_; }

private:
    uint32_t state_ = 0xFFFFFFFFu;
};

}  // namespace retrace::checksum
