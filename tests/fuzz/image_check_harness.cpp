// The image checker and describer on any image: `retrace image show` describes an image
// without checking it first, so the describer must take anything.
#include "image/embedded_image.h"
#include "image/image.h"
#include "tests/fuzz/harnesses.h"

namespace retrace::fuzz {

void check_and_describe_image(std::span<const uint8_t> input) {
    const std::vector<uint8_t> image = image_from(input);
    if (const auto problem = image::check_image(image)) {
        image::describe_problem("fuzz.img", *problem);
    }
    image::describe_image(image);
    image::describe_image(image, image::embedded_font_charset());
}

}  // namespace retrace::fuzz
