#include "tools/artwork/picture.h"

#include "tools/artwork/floor_grid.h"
#include "tools/artwork/picture_layout.h"
#include "tools/artwork/scene_palette.h"
#include "tools/artwork/sky.h"
#include "tools/artwork/skyline.h"
#include "tools/artwork/title_lettering.h"

namespace retrace::artwork {

IndexedImage make_picture() {
    IndexedImage picture(kPictureWidth, kPictureHeight, colours::kBlack);
    // Back to front; the stars last of the sky, where it still shows.
    paint_sky(picture);
    paint_sun(picture);
    paint_mountains(picture);
    paint_city(picture);
    paint_water(picture);
    paint_title(picture);
    paint_stars(picture);
    paint_floor(picture);
    // The band is left black whatever ran over its edges.
    picture.fill_rect(0, kBlackBandTop, kPictureWidth, kBlackBandBottom - kBlackBandTop + 1,
                      colours::kBlack);
    return picture;
}

}  // namespace retrace::artwork
