// CRC-32 as zlib and PNG compute it (reflected polynomial EDB88320h, initial and final
// value all ones), so the test build's figures compare with the emulated PC's trace.
// Plain C++: the same header builds for DOS and for the host's tests.
#pragma once

#include <cstdint>

namespace dos {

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

class Crc32 {
public:
    void add(const uint8_t* bytes, uint16_t count) {
        for (uint16_t i = 0; i < count; ++i) {
            state_ = crc32_detail::kTable.entries[(state_ ^ bytes[i]) & 0xFF] ^ (state_ >> 8);
        }
    }
    uint32_t value() const { return ~state_; }

private:
    uint32_t state_ = 0xFFFFFFFFu;
};

}  // namespace dos
