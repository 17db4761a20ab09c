#include "tools/artwork/png_writer.h"

#include <array>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/indexed_png.h"
#include "model/dac_level.h"

namespace retrace::artwork {

// The image packer's own encoder, so that extracting the stored image gives back these
// very files.
void write_indexed_png(const std::filesystem::path& path, const IndexedImage& image,
                       const Palette& palette) {
    std::vector<std::array<uint8_t, 3>> entries(palette.size());
    for (size_t i = 0; i < palette.size(); ++i) {
        entries[i] = {expand_dac_level(palette[i].r), expand_dac_level(palette[i].g),
                      expand_dac_level(palette[i].b)};
    }
    const Result<std::string> bytes = image::encode_indexed_png(
        uint32_t(image.width()), uint32_t(image.height()), image.pixels(), entries);
    if (!bytes) throw std::runtime_error(path.string() + ": " + bytes.refusal().message);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes->data(), std::streamsize(bytes->size()));
    file.close();
    if (!file) throw std::runtime_error("cannot write the PNG " + path.string());
}

}  // namespace retrace::artwork
