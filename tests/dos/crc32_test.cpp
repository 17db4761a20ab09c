// The DOS test build's CRC-32 must give zlib's figures, or no pass would compare.
#include <gtest/gtest.h>

#include <vector>

#include <zlib.h>

#include "dos/crc32.h"

namespace retrace {
namespace {

uint32_t zlib_crc(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

uint32_t dos_crc(const std::vector<uint8_t>& bytes, uint16_t chunk) {
    dos::Crc32 crc;
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        const auto count = static_cast<uint16_t>(std::min<size_t>(chunk, bytes.size() - at));
        crc.add(bytes.data() + at, count);
    }
    return crc.value();
}

TEST(DosCrc32, EveryByteValueAloneGivesZlibsFigure) {
    for (int value = 0; value < 256; ++value) {
        const std::vector<uint8_t> one{static_cast<uint8_t>(value)};
        EXPECT_EQ(dos_crc(one, 1), zlib_crc(one)) << value;
    }
    EXPECT_EQ(dos::Crc32{}.value(), zlib_crc({}));
}

TEST(DosCrc32, AFramebufferInChunksGivesZlibsFigure) {
    std::vector<uint8_t> framebuffer(64000);
    for (size_t i = 0; i < framebuffer.size(); ++i) {
        framebuffer[i] = static_cast<uint8_t>(i * 7 + i / 320);
    }
    for (uint16_t chunk : {1000, 768, 1}) {
        EXPECT_EQ(dos_crc(framebuffer, chunk), zlib_crc(framebuffer)) << chunk;
    }
}

}  // namespace
}  // namespace retrace
