#include "image/embedded_image.h"

#include <string_view>

#include "image/image.h"

extern "C" const uint8_t retrace_embedded_image_bytes[];
extern "C" const uint8_t retrace_embedded_image_end[];
extern "C" const char retrace_embedded_charset_bytes[];
extern "C" const char retrace_embedded_charset_end[];

namespace retrace::image {

std::span<const uint8_t> embedded_image() {
    return {retrace_embedded_image_bytes,
            static_cast<size_t>(retrace_embedded_image_end - retrace_embedded_image_bytes)};
}

std::u32string embedded_font_charset() {
    // The packer has read the same file by the same rules, so this cannot fail.
    const std::string_view text(
        retrace_embedded_charset_bytes,
        static_cast<size_t>(retrace_embedded_charset_end - retrace_embedded_charset_bytes));
    return parse_font_charset(text, "the embedded font-charset.txt");
}

}  // namespace retrace::image
