// What the page carries inside its code: the stored intro image, the showcase's
// changes to it and the text screen's glyphs, written by the native build
// (retrace_page_assets) from the embedded image and the console font.
#pragma once

#include <cstdint>
#include <span>

namespace retrace::host::web {

struct ImagePatch {
    uint32_t offset;
    uint8_t value;
};

std::span<const uint8_t> page_image();
// The bytes in which `retrace image build --showcase` differs from the stored image.
std::span<const ImagePatch> page_showcase_patches();
std::span<const uint8_t> page_font_rows();  // 256 glyphs x 16 rows, CP437 order

}  // namespace retrace::host::web
