#include "charset/cp437.h"

#include <gtest/gtest.h>

namespace retrace::charset {
namespace {

TEST(Cp437, MapsTheGraphicSymbolsAndTheHighHalf) {
    EXPECT_EQ(cp437_to_unicode(0x00), U'\0');
    EXPECT_EQ(cp437_to_unicode(0x01), U'☺');
    EXPECT_EQ(cp437_to_unicode(0x0F), U'☼');
    EXPECT_EQ(cp437_to_unicode(0x1F), U'▼');
    EXPECT_EQ(cp437_to_unicode(0x41), U'A');
    EXPECT_EQ(cp437_to_unicode(0x7F), U'⌂');
    EXPECT_EQ(cp437_to_unicode(0x80), U'Ç');
    EXPECT_EQ(cp437_to_unicode(0xB0), U'░');
    EXPECT_EQ(cp437_to_unicode(0xC4), U'─');
    EXPECT_EQ(cp437_to_unicode(0xDB), U'█');
    EXPECT_EQ(cp437_to_unicode(0xE1), U'ß');
    EXPECT_EQ(cp437_to_unicode(0xFE), U'■');
    EXPECT_EQ(cp437_to_unicode(0xFF), U'\u00A0');
}

TEST(Cp437, EveryCodeRoundTripsAndOtherCharactersHaveNoCode) {
    for (unsigned code = 0; code < 256; ++code) {
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(code))), code) << code;
    }
    EXPECT_EQ(unicode_to_cp437(U'€'), std::nullopt);
    EXPECT_EQ(unicode_to_cp437(U'\u0001'), std::nullopt);  // the control character, not ☺
    EXPECT_EQ(unicode_to_cp437(U'\u007F'), std::nullopt);
    EXPECT_EQ(unicode_to_cp437(0x110000), std::nullopt);
}

}  // namespace
}  // namespace retrace::charset
