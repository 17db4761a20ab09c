// The picture as a PNG file, apart from the picture itself: builds without libpng (the
// page) take pictures but write none.
#include "host/display/png_writer.h"
#include "host/display/screen_picture.h"

namespace retrace::host {

std::optional<Refusal> ScreenPicture::write_png(const std::string& path) const {
    if (!taken_) return Refusal{path + ": nothing has been shown yet"};
    if (text_mode_) return write_rgb_png(path, kTextSize.width, kTextSize.height, text_rgb_);
    return write_indexed_png(path, kGraphicsSize.width, kGraphicsSize.height, framebuffer_,
                             palette_);
}

}  // namespace retrace::host
