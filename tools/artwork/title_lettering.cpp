#include "tools/artwork/title_lettering.h"

#include <stdexcept>
#include <string_view>

#include "tools/artwork/glyph_designs.h"
#include "tools/artwork/glyph_raster.h"
#include "tools/artwork/picture_layout.h"
#include "tools/artwork/scene_palette.h"

namespace retrace::artwork {

namespace {

constexpr std::string_view kTitle = "RETRACE";
// The scroller font's proportions at a little more than twice its size: 38 x 62 pixels.
// The chrome takes one palette entry for each of the 62 rows.
constexpr CellSizes kCellSizes{{9, 6, 8, 6, 9}, {10, 8, 8, 10, 8, 8, 10}, 0.3};
constexpr int kLetterGap = 5;
constexpr int kDepth = 4;  // pixels the letters stand out toward the lower right

// The whole title as one mask: the letters side by side.
InkMask title_mask() {
    const int letter_width = kCellSizes.width();
    InkMask mask(int(kTitle.size()) * (letter_width + kLetterGap) - kLetterGap,
                 kCellSizes.height());
    for (size_t i = 0; i < kTitle.size(); ++i) {
        const InkMask letter = rasterise(glyph_design(kTitle[i]), kCellSizes);
        const int left = int(i) * (letter_width + kLetterGap);
        for (int y = 0; y < letter.height(); ++y)
            for (int x = 0; x < letter.width(); ++x)
                if (letter.ink(x, y)) mask.set_ink(left + x, y);
    }
    return mask;
}

// The letters together with their depth: the mask stamped once for every step of depth.
InkMask with_depth(const InkMask& mask) {
    InkMask solid(mask.width() + kDepth, mask.height() + kDepth);
    for (int d = 0; d <= kDepth; ++d)
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                if (mask.ink(x, y)) solid.set_ink(x + d, y + d);
    return solid;
}

}  // namespace

void paint_title(IndexedImage& picture) {
    const InkMask mask = title_mask();
    const int left = (picture.width() - mask.width() - kDepth) / 2;
    const int top = kTitleTop;

    // The dark rim around letters and depth together, then the depth, then the faces.
    const InkMask solid = with_depth(mask);
    for (int y = -1; y <= solid.height(); ++y)
        for (int x = -1; x <= solid.width(); ++x)
            if (!solid.ink(x, y) && touches_ink(solid, x, y))
                picture.set(left + x, top + y, colours::kTitleOutline);
    for (int d = kDepth; d >= 1; --d) {
        const double t = double(d - 1) / (kDepth - 1);
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                if (mask.ink(x, y))
                    picture.set(left + x + d, top + y + d, colours::kTitleDepth.at(t));
    }
    // Each row of the faces has a chrome entry of its own, so cycling the range rolls the
    // chrome down through the letters.
    if (mask.height() != colours::kTitleFace.count)
        throw std::logic_error("the title's chrome needs one palette entry for each of its rows");
    for (int y = 0; y < mask.height(); ++y) {
        const double t = double(y) / (mask.height() - 1);
        for (int x = 0; x < mask.width(); ++x) {
            if (!mask.ink(x, y)) continue;
            // Level edges that face the light at the top gleam white, and so do the
            // left edges of the upper half; slanted edges stay plain.
            const bool level_top =
                !mask.ink(x - 1, y - 1) && !mask.ink(x, y - 1) && !mask.ink(x + 1, y - 1);
            const bool upper_left = !mask.ink(x - 1, y) && !mask.ink(x - 1, y - 1) &&
                                    !mask.ink(x - 1, y + 1) && t < 0.45;
            const bool gleam = level_top || upper_left;
            picture.set(left + x, top + y,
                        gleam ? colours::kTitleGleam : colours::kTitleFace.wrapped(y));
        }
    }
}

}  // namespace retrace::artwork
