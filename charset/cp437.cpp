#include "charset/cp437.h"

#include <algorithm>
#include <array>

namespace retrace::charset {
namespace {

// 20h-7Eh are ASCII and map to themselves; the table holds the rest.
constexpr std::array<char16_t, 32> kLowSymbols = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h-07h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h-0Fh
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h-17h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h-1Fh
};

constexpr char16_t kHouse = 0x2302;  // 7Fh

constexpr std::array<char16_t, 128> kHighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h-87h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h-8Fh
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h-97h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h-9Fh
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h-A7h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h-AFh
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h-B7h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h-BFh
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h-C7h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h-CFh
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h-D7h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h-DFh
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h-E7h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h-EFh
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h-F7h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h-FFh
};

constexpr char32_t to_unicode(uint8_t code) {
    if (code < 0x20) return kLowSymbols[code];
    if (code < 0x7F) return code;
    if (code == 0x7F) return kHouse;
    return kHighHalf[code - 0x80];
}

struct UnicodeToCode {
    char32_t unicode;
    uint8_t code;
};

// The same mapping sorted by Unicode, so that font tables of any size map quickly.
// Sorted by insertion at compile time: constexpr std::sort is missing from some of
// the C++ libraries this code is built with.
constexpr std::array<UnicodeToCode, 256> kByUnicode = [] {
    std::array<UnicodeToCode, 256> table{};
    for (unsigned code = 0; code < 256; ++code) {
        const UnicodeToCode entry{to_unicode(static_cast<uint8_t>(code)),
                                  static_cast<uint8_t>(code)};
        unsigned at = code;
        for (; at > 0 && table[at - 1].unicode > entry.unicode; --at) table[at] = table[at - 1];
        table[at] = entry;
    }
    return table;
}();

}  // namespace

char32_t cp437_to_unicode(uint8_t code) { return to_unicode(code); }

std::optional<uint8_t> unicode_to_cp437(char32_t character) {
    const auto found = std::lower_bound(
        kByUnicode.begin(), kByUnicode.end(), character,
        [](const UnicodeToCode& entry, char32_t wanted) { return entry.unicode < wanted; });
    if (found == kByUnicode.end() || found->unicode != character) return std::nullopt;
    return found->code;
}

}  // namespace retrace::charset
