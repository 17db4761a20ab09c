#include "tools/artwork/scroll_font.h"

#include <stdexcept>

#include "tools/artwork/glyph_raster.h"
#include "tools/artwork/scene_palette.h"
#include "tools/artwork/stroke_glyphs.h"

namespace retrace::artwork {

namespace {

// 28 x 27 pixels of ink, drawn with a pen 6 pixels wide and 4 high: stems 6 wide, bars 4
// high (the display's pixels are taller than wide, so the two look alike), slanted
// strokes as heavy as both. The ink sits 2 pixels in from the sides and 1 from the top,
// so the outline around it fits the 32 x 29 cell and neighbouring glyphs keep a 2-pixel
// gap.
constexpr int kInkWidth = 28;
constexpr int kInkHeight = 27;
constexpr int kInkLeft = 2;
constexpr int kInkTop = 1;
constexpr PenLayout kPen{3.0, 2.0, (kInkWidth - 6) / 4.0, (kInkHeight - 4) / 6.0, 3.0, 2.0};

// Light falls from the top left: ink that faces up or left is the highlight, ink that
// faces down or right takes the outline's dark shade as its shadow, the rest is the
// body, and a one-pixel rim around the ink is the outline.
uint8_t shade(const InkMask& mask, int x, int y) {
    if (!mask.ink(x, y)) return touches_ink(mask, x, y) ? colours::kFontOutline : colours::kBlack;
    if (!mask.ink(x, y - 1) || !mask.ink(x - 1, y)) return colours::kFontHighlight;
    if (!mask.ink(x, y + 1) || !mask.ink(x + 1, y)) return colours::kFontOutline;
    return colours::kFontBody;
}

void draw_glyph(IndexedImage& sheet, int glyph, const InkMask& mask) {
    const int left = (glyph % kSheetColumns) * kGlyphWidth;
    const int top = (glyph / kSheetColumns) * kGlyphHeight;
    for (int y = 0; y < kGlyphHeight; ++y)
        for (int x = 0; x < kGlyphWidth; ++x)
            sheet.set(left + x, top + y, shade(mask, x - kInkLeft, y - kInkTop));
}

}  // namespace

std::string font_charset() {
    std::string charset;
    for (const StrokeGlyph& glyph : stroke_glyphs()) charset += glyph.character;
    if (charset.size() != size_t(kGlyphCount - 1))
        throw std::logic_error("the font needs a design for every glyph but the blank");
    return charset + ' ';
}

IndexedImage make_font_sheet() {
    IndexedImage sheet(kSheetColumns * kGlyphWidth, (kGlyphCount / kSheetColumns) * kGlyphHeight);
    int glyph = 0;
    for (const StrokeGlyph& design : stroke_glyphs())
        draw_glyph(sheet, glyph++, rasterise_strokes(design, kPen, kInkWidth, kInkHeight));
    return sheet;
}

}  // namespace retrace::artwork
