#include "call_log.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "dos/real_pc.h"

namespace retrace::dos_test {

namespace {

constexpr size_t kPlaceBytes = dos::kDriverPlaceParagraphs * 16;
constexpr size_t kLogOffsetAt = 0x0008;
constexpr size_t kLogHeaderBytes = 8;  // entries used, capacity, calls lost
constexpr size_t kEntryWords = 9;

uint16_t word_at(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

void PrintTo(const LoggedCall& call, std::ostream* out) {
    char text[80];
    std::snprintf(text, sizeof text,
                  "AX %04X BX %04X CX %04X DX %04X DS %04X ES %04X flags %04X word %04X x%u",
                  call.ax, call.bx, call.cx, call.dx, call.ds, call.es, call.flags,
                  call.driver_word, unsigned{call.count});
    *out << text;
}

CallLog read_call_log(std::span<const uint8_t> place) {
    if (place.size() != kPlaceBytes) {
        throw std::runtime_error("the driver's place is " + std::to_string(place.size()) +
                                 " bytes, not " + std::to_string(kPlaceBytes));
    }
    if (!std::equal(std::begin(dos::kDriverSignature), std::end(dos::kDriverSignature),
                    place.begin())) {
        throw std::runtime_error("the driver's place has lost its signature");
    }
    const size_t log = word_at(place, kLogOffsetAt);
    if (log + kLogHeaderBytes > kPlaceBytes) {
        throw std::runtime_error("the log's header lies outside the driver's place");
    }
    CallLog result;
    const uint16_t used = word_at(place, log);
    result.capacity = word_at(place, log + 2);
    result.lost = word_at(place, log + 4) | uint32_t{word_at(place, log + 6)} << 16;
    const size_t entries = log + kLogHeaderBytes;
    if (used > result.capacity || entries + result.capacity * kEntryWords * 2 > kPlaceBytes) {
        throw std::runtime_error("the log says it holds " + std::to_string(used) + " of " +
                                 std::to_string(result.capacity) +
                                 " entries, more than the driver's place has room for");
    }
    for (size_t i = 0; i < used; ++i) {
        const size_t at = entries + i * kEntryWords * 2;
        uint16_t w[kEntryWords];
        for (size_t k = 0; k < kEntryWords; ++k) w[k] = word_at(place, at + k * 2);
        result.entries.push_back({w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]});
    }
    return result;
}

}  // namespace retrace::dos_test
